# The interface's QML module "Ravu.Ui", compiled into ravu_companion and loaded from its
# resources. Files keep their plain names in the module, whatever folder they sit in here.
set(ravu_ui_dir "${CMAKE_CURRENT_SOURCE_DIR}/ui")
file(GLOB ravu_ui_qml CONFIGURE_DEPENDS "${ravu_ui_dir}/qml/*.qml" "${ravu_ui_dir}/qml/*.js")
file(GLOB ravu_ui_symbols CONFIGURE_DEPENDS "${ravu_ui_dir}/symbols/*.svg")
set(ravu_ui_icons "${ravu_ui_dir}/icons/com.ravu.companion.svg")
foreach(file IN LISTS ravu_ui_qml)
  get_filename_component(name "${file}" NAME)
  set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${name}")
endforeach()
foreach(file IN LISTS ravu_ui_symbols)
  get_filename_component(name "${file}" NAME)
  set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "symbols/${name}")
endforeach()
set_source_files_properties(${ravu_ui_icons} PROPERTIES QT_RESOURCE_ALIAS "icons/com.ravu.companion.svg")
# The brand and each view's texts are singletons.
file(GLOB ravu_ui_singletons CONFIGURE_DEPENDS "${ravu_ui_dir}/qml/*Texts.qml")
set_source_files_properties("${ravu_ui_dir}/qml/RavuBrand.qml" ${ravu_ui_singletons} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_qml_module(ravu_companion
  URI Ravu.Ui
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  # Where qmllint finds the module by its name.
  OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/qml/Ravu/Ui"
  DEPENDENCIES QtQuick
  NO_PLUGIN
  QML_FILES ${ravu_ui_qml}
  RESOURCES ${ravu_ui_symbols} ${ravu_ui_icons})
# The generated type registration includes the C++ types' headers by their plain names.
target_include_directories(ravu_companion PRIVATE "${ravu_ui_dir}")
# The QML cache loader that Qt generates is Qt's code: under ThreadSanitizer it is built like Qt,
# without instrumentation, as its global-static guard uses a fence that TSan does not model (a
# warning, an error here). Its registry is read on Qt's QML loader thread through inline Qt code
# shared with our instrumented files, which tests/tsan.supp covers.
if(RAVU_TSAN)
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/ravu_companion_qmlcache_loader.cpp"
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize=thread)
endif()
