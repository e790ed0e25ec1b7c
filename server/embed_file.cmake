# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P embed_file.cmake
# Writes the bytes of INPUT as noonstride::server::embeddedDemoCatalogue (a std::string_view).
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
     "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
     "namespace noonstride::server {\nnamespace {\nconstexpr char data[] = {${bytes} '\\0'};\n}\n"
     "extern const std::string_view embeddedDemoCatalogue(data, sizeof data - 1);\n}\n")
