# Writes a C++ source that holds every robot profile of a folder as bytes, so the built
# programs carry the shipped profiles and need no data folder at run time.
#   cmake -DPROFILE_DIR=<folder> -DOUTPUT=<file.cpp> -P embed_profiles.cmake
file(GLOB profiles ${PROFILE_DIR}/*.robot)
list(SORT profiles)
set(arrays "")
set(entries "")
set(n 0)
foreach(path ${profiles})
  get_filename_component(name ${path} NAME_WE)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kProfile${n}[${size} + 1] = {${bytes} 0};\n")
  string(APPEND entries "    {\"${name}\", std::string_view(kProfile${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Generated from sim/world/profiles by sim/world/embed_profiles.cmake; do not edit.
#include \"sim/world/builtin_profiles.h\"

namespace sim {
namespace {
${arrays}
constexpr BuiltinProfile kProfiles[] = {
${entries}};
}  // namespace

std::span<const BuiltinProfile> builtinProfiles() {
  return kProfiles;
}

}  // namespace sim
")
# Only a changed text rebuilds what depends on it.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
