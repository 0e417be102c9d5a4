# Tests of what `cmake --install` and `cpack -G DEB` deliver, and of the
# installer of the packages the tests need. A script exits 77 (a skip)
# when a tool it needs is missing.
add_test(NAME install.tree_binary_and_manual
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
add_test(NAME install.debian_package
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
add_test(NAME install.test_dependencies_installer
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_deps_test.sh ${PROJECT_SOURCE_DIR}/tests/install-deps.sh)
set_tests_properties(install.tree_binary_and_manual install.debian_package
  install.test_dependencies_installer PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
