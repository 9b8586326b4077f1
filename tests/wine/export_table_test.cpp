// The export tables of the built DLLs, read from their files, against the one list
// of the entry points: the trace module (CAPI2032.dll, or CAPI2064.dll in the 64-bit
// build) and the libraries that stand in for the installed one, each an image of the
// build's width.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capi/entry_points.h"
#include "capi/module.h"
#include "testing/stress_library/stress_double.h"

namespace {

struct ExportTable {
  uint16_t Machine = 0;
  std::string Module;  // the module name the table carries
  uint32_t Base = 0;
  uint32_t Slots = 0;
  std::map<std::string, uint32_t> Names;  // name -> ordinal
  std::set<uint32_t> Filled;              // ordinals with an address
};

class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Read(ExportTable& table) const {
    IMAGE_DOS_HEADER dos;
    if (!Copy(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
    // The signature and the file header are the same in PE32 and PE32+ images; the
    // optional header, and so where its data directories lie, is not.
    IMAGE_NT_HEADERS32 nt;
    if (!Copy(dos.e_lfanew, nt) || nt.Signature != IMAGE_NT_SIGNATURE) return false;
    table.Machine = nt.FileHeader.Machine;
    sections_.resize(nt.FileHeader.NumberOfSections);
    const std::size_t optional = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader);
    const std::size_t first = optional + nt.FileHeader.SizeOfOptionalHeader;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (!Copy(first + i * sizeof(IMAGE_SECTION_HEADER), sections_[i])) return false;
    }
    IMAGE_DATA_DIRECTORY directory;
    if (nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      IMAGE_OPTIONAL_HEADER64 header;
      if (!Copy(optional, header)) return false;
      directory = header.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    } else if (nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
      directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    } else {
      return false;
    }
    IMAGE_EXPORT_DIRECTORY exports;
    if (!CopyAt(directory.VirtualAddress, exports)) return false;
    table.Module = Text(exports.Name);
    table.Base = exports.Base;
    table.Slots = exports.NumberOfFunctions;
    for (uint32_t i = 0; i < exports.NumberOfFunctions; ++i) {
      uint32_t address = 0;
      if (!CopyAt(exports.AddressOfFunctions + 4 * i, address)) return false;
      if (address != 0) table.Filled.insert(exports.Base + i);
    }
    for (uint32_t i = 0; i < exports.NumberOfNames; ++i) {
      uint32_t name = 0;
      uint16_t index = 0;
      if (!CopyAt(exports.AddressOfNames + 4 * i, name) ||
          !CopyAt(exports.AddressOfNameOrdinals + 2 * i, index)) {
        return false;
      }
      table.Names[Text(name)] = exports.Base + index;
    }
    return true;
  }

 private:
  template <typename T>
  bool Copy(std::size_t offset, T& out) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof out) return false;
    std::memcpy(&out, bytes_.data() + offset, sizeof out);
    return true;
  }
  // At a relative virtual address, through the section that holds it.
  template <typename T>
  bool CopyAt(uint32_t rva, T& out) const {
    const std::size_t offset = Offset(rva);
    return offset != 0 && Copy(offset, out);
  }
  std::size_t Offset(uint32_t rva) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return 0;
  }
  std::string Text(uint32_t rva) const {
    std::string text;
    for (std::size_t at = Offset(rva); at != 0 && at < bytes_.size() && bytes_[at] != 0; ++at) {
      text += bytes_[at];
    }
    return text;
  }

  std::string bytes_;
  mutable std::vector<IMAGE_SECTION_HEADER> sections_;
};

struct DllCase {
  const char* Name;  // of the test
  std::string Path;
  std::string Module;
  std::vector<capi::Entry> Lacking;        // entry points it does not export
  std::map<std::string, uint32_t> Extras;  // its other exports
  bool NoEntryPoints = false;
};

std::vector<DllCase> cases;

std::string CaseName(const testing::TestParamInfo<DllCase>& info) {
  return info.param.Name;
}

class ExportTableTest : public testing::TestWithParam<DllCase> {};

TEST_P(ExportTableTest, NamesAndOrdinalsFollowTheList) {
  const DllCase& c = GetParam();
  ExportTable table;
  ASSERT_TRUE(PeFile(c.Path).Read(table)) << c.Path;
  EXPECT_EQ(table.Machine,
            capi::kThisModule.Bits == 64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(table.Module, c.Module);

  std::map<std::string, uint32_t> expected = c.Extras;
  for (const capi::EntryPointInfo& entry : capi::kEntryPoints) {
    const auto index = static_cast<capi::Entry>(&entry - capi::kEntryPoints);
    const bool lacking =
        c.NoEntryPoints || std::find(c.Lacking.begin(), c.Lacking.end(), index) != c.Lacking.end();
    if (!lacking) expected[std::string(entry.Name)] = entry.Ordinal;
  }
  EXPECT_EQ(table.Names, expected);
  std::set<uint32_t> ordinals;
  for (const auto& [name, ordinal] : expected) ordinals.insert(ordinal);
  EXPECT_EQ(table.Filled, ordinals);  // every filled slot has its name
  ASSERT_FALSE(ordinals.empty());
  // The ordinals start at the lowest one: 1 wherever the entry points are.
  EXPECT_EQ(table.Base, *ordinals.begin());
  EXPECT_EQ(table.Slots, *ordinals.rbegin() - *ordinals.begin() + 1);
}

INSTANTIATE_TEST_SUITE_P(Built, ExportTableTest, testing::ValuesIn(cases), CaseName);

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr,
                 "usage: wine_export_tests MODULE SIM SIM_BARE STRESS_FULL STRESS_PARTIAL "
                 "STRESS_NONE STANDIN\n");
    return 2;
  }
  const std::map<std::string, uint32_t> scripting = {{"SimReset", 100}, {"SimQueueMessage", 101}};
  const std::vector<capi::Entry> partial(std::begin(stress::kPartialLacks),
                                         std::end(stress::kPartialLacks));
  const std::string module(capi::kThisModule.ModuleName);
  const std::string original(capi::kThisModule.OriginalName);
  cases = {
      {"Tracer", WindowsPath(argv[1]), module, {}, {}},
      {"Simulated", WindowsPath(argv[2]), original, {}, scripting},
      {"SimulatedBare", WindowsPath(argv[3]), original, {}, scripting, true},
      {"StressFull", WindowsPath(argv[4]), original, {}, {}},
      {"StressPartial", WindowsPath(argv[5]), original, partial, {}},
      {"StressNone", WindowsPath(argv[6]), original, {}, {{"StressNothing", 1}}, true},
      {"StandIn", WindowsPath(argv[7]), original, {}, {}},
  };
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
