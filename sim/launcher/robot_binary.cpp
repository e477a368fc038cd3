/*
 * Finds the loader that an ELF executable names and builds the child that runs this loader with
 * the devices' library preloaded. The identification bytes are checked first, because they decide
 * whether the 32- or 64-bit structures fit the file. A failure comes back as an Error, before any
 * ChildSpec is made.
 */
#include "sim/launcher/robot_binary.h"

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim/hil/hil_env.h"

namespace sim {

namespace {

// Both types must be of the same ELF class, as field widths and offsets differ between the two.
template <typename Header, typename ProgramHeader>
Expected<std::string> interpreterOf(std::ifstream& in, const std::string& path) {
  Header header{};
  // The caller has already read the identification bytes, which are also the start of this header.
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) {
    return Error{path + " is cut short"};
  }
  // Position-independent executables have type ET_DYN, as shared libraries do.
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) {
    return Error{path + " is not an executable"};
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ProgramHeader segment{};
    // Steps by the entry size the file gives: with a table at 64 and entries of 56 bytes, entry 2
    // is at 176.
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) break;
    if (segment.p_type != PT_INTERP) continue;
    // Bounds the allocation below, as the size comes from the file.
    if (segment.p_filesz == 0 || segment.p_filesz > 4096) break;
    std::string loader(segment.p_filesz, '\0');
    in.seekg(static_cast<std::streamoff>(segment.p_offset));
    if (!in.read(loader.data(), static_cast<std::streamsize>(loader.size()))) break;
    // The stored name ends in a NUL: 11 bytes holding "/lib/ld.so" become 10 characters.
    loader.resize(std::strlen(loader.c_str()));
    if (!loader.empty()) return loader;
    break;
  }
  return Error{path +
               " names no loader (a statically linked program cannot take the emulated "
               "devices' library)"};
}

}  // namespace

Expected<std::string> programInterpreter(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path};
  unsigned char ident[EI_NIDENT] = {};
  if (!in.read(reinterpret_cast<char*>(ident), sizeof ident) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return Error{path + " is not an ELF executable"};
  }
  // The targets are all little-endian; a program of another byte order is not one of ours.
  if (ident[EI_DATA] != ELFDATA2LSB) return Error{path + " is not a little-endian executable"};
  if (ident[EI_CLASS] == ELFCLASS64) return interpreterOf<Elf64_Ehdr, Elf64_Phdr>(in, path);
  if (ident[EI_CLASS] == ELFCLASS32) return interpreterOf<Elf32_Ehdr, Elf32_Phdr>(in, path);
  return Error{path + " is neither a 32- nor a 64-bit executable"};
}

Expected<ChildSpec> robotBinaryChild(const std::string& binary, const std::string& library,
                                     const std::vector<std::string>& args,
                                     std::vector<std::pair<std::string, std::string>> env) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::canonical(binary, ec);
  if (ec) return Error{"the robot binary " + binary + ": " + ec.message()};
  const std::filesystem::path preload = std::filesystem::canonical(library, ec);
  if (ec) return Error{"the emulated devices' library " + library + ": " + ec.message()};
  Expected<std::string> loader = programInterpreter(program.string());
  if (!loader) return loader.error();
  ChildSpec spec;
  spec.program = *loader;
  // The order matters: the loader reads its own options up to the program's path, and what follows
  // goes to the program.
  spec.args = {"--preload", preload.string(), program.string()};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.env = std::move(env);
  spec.env.emplace_back(hil::kProgramEnvVar, program.string());
  return spec;
}

}  // namespace sim
