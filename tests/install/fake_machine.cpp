#include "tests/install/fake_machine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

#include "capi/version.h"
#include "tools/capi-install/install_command.h"
#include "tools/capi-install/module_options.h"

namespace capi_install {

namespace {

void Append(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void AppendRecord(Bytes& bytes, std::string_view marker, uint8_t value) {
  Append(bytes, marker);
  bytes.push_back(value);
  bytes.push_back(']');
  bytes.push_back(0);
}

}  // namespace

Bytes PeFile(uint16_t machine) {
  Bytes bytes(0x40, ' ');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  bytes[0x3D] = bytes[0x3E] = bytes[0x3F] = 0;
  Append(bytes, std::string_view("PE\0\0", 4));
  bytes.push_back(static_cast<uint8_t>(machine));
  bytes.push_back(static_cast<uint8_t>(machine >> 8));
  return bytes;
}

uint16_t MachineOfTag(const std::string& tag) {
  return tag.starts_with("64") ? MachineX64 : MachineX86;
}

Bytes TraceModuleFile(const std::string& tag, const support::OptionBytes& values,
                      const std::string& version) {
  Bytes bytes = PeFile(MachineOfTag(tag));
  Append(bytes, " trace module " + tag + " {version " + version + " Halvyn} ");
  const std::array<uint8_t, capi::kOptionCount> inOrder = values.InOrder();
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    AppendRecord(bytes, capi::kOptions[i].Marker, inOrder[i]);
  }
  return bytes;
}

Bytes EarlierTraceModuleFile() {
  Bytes bytes = PeFile(MachineX86);
  Append(bytes, " trace module earlier {version 1.0.0.0 Halvyn} ");
  AppendRecord(bytes, "[TraceAll=", 1);
  AppendRecord(bytes, "[TraceData=", 1);
  AppendRecord(bytes, "[CloseProt=", 1);
  return bytes;
}

Bytes VendorLibrary(const std::string& tag, const std::string& version) {
  Bytes bytes = PeFile(MachineOfTag(tag));
  Append(bytes, " vendor CAPI library " + tag);
  if (!version.empty()) Append(bytes, " {version " + version + " Vendor GmbH}");
  return bytes;
}

FakeMachine::FakeMachine(bool sixtyFourBit) : System(sixtyFourBit) {
  System.AddFolder("C:\\dist\\win64");
}

std::string FakeMachine::Library(const ModuleKind& kind) const {
  return std::string(kind.Bits == 64 ? FakeSystem::Folder64 : System.CapiFolder32()) + "\\" +
         std::string(kind.LibraryName);
}

std::string FakeMachine::Original(const ModuleKind& kind) const {
  return std::string(kind.Bits == 64 ? FakeSystem::Folder64 : System.CapiFolder32()) + "\\" +
         std::string(kind.OriginalName);
}

void FakeMachine::InstallVendor(const ModuleKind& kind, const std::string& spelled) {
  const std::string library = Library(kind);
  const std::string path =
      spelled.empty() ? library : library.substr(0, library.rfind('\\') + 1) + spelled;
  System.Put(path, kind.Bits == 64 ? Vendor64 : Vendor32);
  vendors_.push_back(&kind);
}

void FakeMachine::Ship(bool with64) {
  System.Put("C:\\dist\\win32\\CAPI2032.dll", Module32);
  if (with64) System.Put("C:\\dist\\win64\\CAPI2064.dll", Module64);
}

void FakeMachine::InstallBoth() {
  InstallVendor(Kind32);
  InstallVendor(Kind64);
  Ship();
  const CommandRun run = Run({"install"});
  EXPECT_EQ(run.Status, 0) << run.Err;
}

CommandRun FakeMachine::Run(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  std::ostringstream out, err;
  const int status = RunInstallCommand(views, System, out, err);
  return {status, out.str(), err.str()};
}

void FakeMachine::WatchCapi() {
  System.Checked = [this] {
    for (const ModuleKind* kind : vendors_) {
      const Bytes& vendor = kind->Bits == 64 ? Vendor64 : Vendor32;
      const Bytes library = System.Contents(Library(*kind));
      const bool vendorsOwn = System.Exists(Library(*kind)) && library == vendor;
      const bool traced = IsTraceModule(library) && System.Exists(Original(*kind)) &&
                          System.Contents(Original(*kind)) == vendor;
      if (!vendorsOwn && !traced) {
        Broken.push_back(std::string(kind->Label) + " after change " +
                         std::to_string(System.Changes));
      }
    }
  };
}

}  // namespace capi_install
