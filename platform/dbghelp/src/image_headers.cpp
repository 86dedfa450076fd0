// Section tables of the loaded modules, from their ELF files.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dbghelp.h"
#include "dbghelp_internal.h"

namespace vistrel::dbghelp {
namespace {

// Turns the ELF section table of a loaded module into PE-style headers that callers can walk in
// memory. ImageNtHeader accepts an address only if it is the base of a loaded image, then has
// buildHeaders read the file at the image's host path. A reader that fails on a short read keeps
// half-filled tables out of the result. Finished headers stay in a map under their base, guarded
// by one mutex, so a later call for that base returns the same pointer.
struct File {
  int fd = -1;
  explicit File(const std::string& path) { fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  bool read(std::uint64_t offset, void* out, std::size_t size) const {
    return fd >= 0 && ::pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }
};

// The headers as 32-bit words: IMAGE_NT_HEADERS, then the sections.
std::unique_ptr<std::vector<std::uint32_t>> buildHeaders(const Image& image) {
  File file(image.hostPath);
  Elf64_Ehdr eh{};
  // The entry sizes must match the structs because the tables are read straight into them. The
  // limit of 4096 sections bounds the allocation below.
  if (!file.read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_shnum == 0 || eh.e_shnum > 4096)
    return nullptr;
  std::uint64_t low = UINT64_MAX;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph{};
    if (!file.read(eh.e_phoff + i * sizeof ph, &ph, sizeof ph)) return nullptr;
    if (ph.p_type == PT_LOAD) low = std::min<std::uint64_t>(low, ph.p_vaddr);
  }
  if (low == UINT64_MAX) return nullptr;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // Segments are mapped in whole pages, so offsets count from the page start: with 4096-byte
  // pages, 0x401234 becomes 0x401000.
  low &= ~(page - 1);
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!file.read(eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return nullptr;
  std::vector<char> names;
  if (eh.e_shstrndx < sections.size()) {
    const Elf64_Shdr& strings = sections[eh.e_shstrndx];
    if (strings.sh_size < (1u << 20)) {
      // The extra zero byte ends the last name even if the table in the file does not.
      names.resize(strings.sh_size + 1, '\0');
      if (!file.read(strings.sh_offset, names.data(), strings.sh_size)) names.clear();
    }
  }
  std::vector<IMAGE_SECTION_HEADER> table;
  for (const Elf64_Shdr& sh : sections) {
    // Sections without SHF_ALLOC take no memory at run time, so they have no address relative to
    // the base.
    if (!(sh.sh_flags & SHF_ALLOC) || sh.sh_addr < low) continue;
    IMAGE_SECTION_HEADER out{};
    // A name of eight or more characters fills the field with no terminator: ".eh_frame" is stored
    // as ".eh_fram".
    if (sh.sh_name < names.size()) std::strncpy(reinterpret_cast<char*>(out.Name), &names[sh.sh_name], 8);
    out.VirtualAddress = static_cast<DWORD>(sh.sh_addr - low);
    out.Misc.VirtualSize = static_cast<DWORD>(sh.sh_size);
    // A SHT_NOBITS section such as .bss takes memory but no bytes in the file.
    out.SizeOfRawData = sh.sh_type == SHT_NOBITS ? 0 : static_cast<DWORD>(sh.sh_size);
    out.PointerToRawData = static_cast<DWORD>(sh.sh_offset);
    table.push_back(out);
  }
  const std::size_t bytes = sizeof(IMAGE_NT_HEADERS) + table.size() * sizeof(IMAGE_SECTION_HEADER);
  // The byte count is rounded up to whole words: 41 bytes need 11.
  auto words = std::make_unique<std::vector<std::uint32_t>>((bytes + 3) / 4, 0u);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(words->data());
  nt->Signature = IMAGE_NT_SIGNATURE;
  nt->FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
  nt->FileHeader.NumberOfSections = static_cast<WORD>(table.size());
  if (!table.empty())
    std::memcpy(IMAGE_FIRST_SECTION(nt), table.data(), table.size() * sizeof(IMAGE_SECTION_HEADER));
  return words;
}

}  // namespace
}  // namespace vistrel::dbghelp

IMAGE_NT_HEADERS* ImageNtHeader(PVOID base) {
  namespace dh = vistrel::dbghelp;
  static std::mutex lock;
  // The map is never destroyed, so returned pointers outlive static destruction.
  static auto* cache = new std::map<std::uint64_t, std::unique_ptr<std::vector<std::uint32_t>>>;
  const auto key = reinterpret_cast<std::uint64_t>(base);
  std::lock_guard<std::mutex> g(lock);
  auto found = cache->find(key);
  if (found == cache->end()) {
    dh::Image image;
    // An address inside a module but past its base is refused. Failures are not cached, so the
    // next call tries again.
    if (!key || !dh::imageOf(key, image) || image.base != key) return nullptr;
    auto headers = dh::buildHeaders(image);
    if (!headers) return nullptr;
    found = cache->emplace(key, std::move(headers)).first;
  }
  return reinterpret_cast<IMAGE_NT_HEADERS*>(found->second->data());
}
