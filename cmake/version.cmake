# The version of the project() call is the program's one version number:
# morvessa_version.h gives it to the code (morvessa-query --version), the
# Windows resources and the packages read PROJECT_VERSION. Cutting a release
# changes it there and nowhere else.
configure_file(${CMAKE_CURRENT_LIST_DIR}/morvessa_version.h.in
               ${PROJECT_BINARY_DIR}/generated/morvessa_version.h @ONLY)
add_library(morvessa_version INTERFACE)
target_include_directories(morvessa_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
