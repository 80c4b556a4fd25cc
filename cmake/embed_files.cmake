# cmake -DOUT=<file.cpp> -DNAMESPACE=<ns> -DFILES="<a;b>" -P embed_files.cmake
# Writes each file's bytes as an array in <ns>: kData<i>, kSize<i> and
# kName<i> (the file's name), in the order given, and kCount.
set(body "// Generated from ${FILES}; do not edit.\n#include <cstddef>\n\nnamespace ${NAMESPACE} {\n")
set(index 0)
foreach(file ${FILES})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(name ${file} NAME)
  string(APPEND body "extern const unsigned char kData${index}[] = {${bytes}0};\n")
  string(APPEND body "extern const std::size_t kSize${index} = ${size};\n")
  string(APPEND body "extern const char kName${index}[] = \"${name}\";\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "extern const int kCount = ${index};\n}\n")
file(WRITE ${OUT} "${body}")
