# The Windows installer (cpack -G NSIS, Debian's nsis): the folder that runs as
# it is, under Program Files, with a Start menu entry, an uninstaller and the
# program in the "Open with" list of .txt files, where the call lists are.
set(CPACK_GENERATOR NSIS)
find_program(QF_MAKENSIS makensis)
if(QF_MAKENSIS)
  set(CPACK_NSIS_EXECUTABLE ${QF_MAKENSIS})
endif()
set(CPACK_PACKAGE_VENDOR "quotafon total")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "quotafon total")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "quotafon total")
set(CPACK_PACKAGE_FILE_NAME "quotafon-total-${PROJECT_VERSION}-win64")
set(CPACK_NSIS_PACKAGE_NAME "quotafon total")
set(CPACK_NSIS_DISPLAY_NAME "quotafon total")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_EXECUTABLES quotafon-total "quotafon total")
set(CPACK_NSIS_INSTALLED_ICON_NAME quotafon-total.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/packaging/windows/quotafon-total.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/packaging/windows/quotafon-total.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# "Open with" for .txt files: the program as an application of its own, not
# the files' default, which stays the user's choice.
set(qf_app_key "Applications\\\\quotafon-total.exe")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegStr HKCR '${qf_app_key}' 'FriendlyAppName' 'quotafon total'
  WriteRegStr HKCR '${qf_app_key}\\\\SupportedTypes' '.txt' ''
  WriteRegStr HKCR '${qf_app_key}\\\\shell\\\\open\\\\command' '' '\\\"$INSTDIR\\\\quotafon-total.exe\\\" \\\"%1\\\"'
  WriteRegStr HKCR '.txt\\\\OpenWithList\\\\quotafon-total.exe' '' ''
")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  DeleteRegKey HKCR '${qf_app_key}'
  DeleteRegKey HKCR '.txt\\\\OpenWithList\\\\quotafon-total.exe'
")
# The folder's own layout, flat: no /usr, the program not in bin.
unset(CPACK_PACKAGING_INSTALL_PREFIX)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# A 64-bit installer (Debian's nsis has the amd64 stubs): Wine here runs no
# 32-bit programs, and the program is 64-bit anyway.
set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
