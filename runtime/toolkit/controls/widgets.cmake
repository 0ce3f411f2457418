# The toolkit's widgets (tab strip, grid, edit box, combo box, menus, list, tree) and their
# helpers; the toolkit's CMakeLists.txt includes this file and compiles these sources.
set(VANDREL_TOOLKIT_WIDGET_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DuiTabCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiGridCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiListCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiTreeCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuiPopupList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetSupport.cpp
)
