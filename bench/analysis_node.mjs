// The in-process analysis in node, for comparison with page_analysis_bench:
// the GBK page decoded with TextDecoder('gbk'), then V8's regular expression
// of the query's progress pattern over the whole text, collecting groups 1
// and 2 of every match. "." is written [^\n], because in this engine "."
// also stops at CR, and the query's engine does not.
//
// Usage: node bench/analysis_node.mjs [--once] PAGE_FILE...
// Prints, per file: bytes, entries, CPU seconds per run (median) and MB/s; with
// --once, runs the analysis once per file and prints only the entries (for
// measuring the process's peak memory).
import { readFileSync } from 'node:fs';

const pattern =
  /        <td width="20%" align="center">([^\n]*?)<\/td>\r\n        <td>\r\n        \r\n ([^\n]*?\u3002)<*?/gim;

function analyse(bytes) {
  const text = new TextDecoder('gbk').decode(bytes);
  const rows = [];
  for (const match of text.matchAll(pattern)) rows.push([match[1], match[2]]);
  return rows;
}

// Runs for at least a second (and at least three times); the median of the
// CPU time (user and system, all of the process's threads, the collector's
// included) per run, as Google Benchmark counts CPU time for the other side,
// so that a busy machine does not count against either.
function cpuSeconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1e6;
}

function measure(bytes) {
  const times = [];
  let rows = 0;
  const started = process.hrtime.bigint();
  while (times.length < 3 || Number(process.hrtime.bigint() - started) < 1e9) {
    const t0 = cpuSeconds();
    rows = analyse(bytes).length;
    times.push(cpuSeconds() - t0);
  }
  times.sort((a, b) => a - b);
  return { rows, seconds: times[Math.floor(times.length / 2)] };
}

if (new TextDecoder('gbk').decode(new Uint8Array([0xd6, 0xd0])) !== '\u4e2d') {
  console.error('analysis_node: this node has no GBK decoder (it needs full ICU)');
  process.exit(1);
}
const once = process.argv[2] === '--once';
for (const file of process.argv.slice(once ? 3 : 2)) {
  const bytes = readFileSync(file);
  if (once) {
    console.log(analyse(bytes).length);
    continue;
  }
  analyse(bytes);  // warm up the regular expression and the decoder
  const { rows, seconds } = measure(bytes);
  console.log(`${file}\tbytes=${bytes.length}\tentries=${rows}\tseconds=${seconds.toExponential(3)}\t` +
              `MB/s=${(bytes.length / seconds / 1e6).toFixed(1)}`);
}
