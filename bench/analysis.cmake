# The page analysis with its pre-filter, per page size, next to the scan of
# the whole page; and the helpers of the whole-process and node comparisons.
add_library(morvessa_bench_pages STATIC bench_pages.cpp)
target_link_libraries(morvessa_bench_pages PUBLIC morvessa_demo_pages)

morvessa_add_benchmark(page_analysis_bench page_analysis_bench.cpp)
target_link_libraries(page_analysis_bench PRIVATE morvessa_bench_pages)

add_executable(bench-write-page write_repair_page.cpp)
target_link_libraries(bench-write-page PRIVATE morvessa_bench_pages)
add_executable(bench-page-server page_server_posix.cpp)
target_link_libraries(bench-page-server PRIVATE morvessa_loopback_server)

add_executable(bench-analyse-file analyse_page_file.cpp)
target_link_libraries(bench-analyse-file PRIVATE morvessa_core)

# Window start-up: a bare Qt window with the same labels, and the watcher
# that times a program up to its first window being shown.
if(MORVESSA_BUILD_GUI)
  add_executable(bench-bare-window bare_qt_window.cpp)
  target_link_libraries(bench-bare-window PRIVATE Qt6::Widgets)
  pkg_check_modules(XCB IMPORTED_TARGET xcb)
  if(XCB_FOUND)
    add_executable(bench-window-shown window_shown_x11.cpp)
    target_link_libraries(bench-window-shown PRIVATE PkgConfig::XCB)
  endif()
endif()

# The client's printing of a big result's rows, plain and JSON.
morvessa_add_benchmark(print_rows_bench print_rows_bench.cpp)
target_link_libraries(print_rows_bench PRIVATE morvessa_bench_pages morvessa_client_output)

