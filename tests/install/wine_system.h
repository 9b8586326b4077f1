// The Windows side of the capi-install tests under Wine: the prefix's system folders with a
// vendor's CAPI library in them, programs run with or without administrator rights, files
// held by another process, and every file of a folder taken down to a hash of its bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wine_install {

// The built files, set by main from the command line.
struct Files {
  std::string Tool;      // capi-install.exe
  std::string Options;   // capi-options.exe
  std::string Module32;  // CAPI2032.dll
  std::string Module64;  // CAPI2064.dll
  std::string Vendor32;  // a vendor's CAPI2032.DLL with a version resource
  std::string Vendor64;  // a vendor's CAPI2064.DLL with a version resource
  std::string Plain32;   // a CAPI2032.DLL without a version resource
  std::string Demo;      // a 32-bit CAPI application that plays a whole call
  std::string Calls64;   // a 64-bit CAPI application
  std::string Helper;    // install_helper.exe
};
extern Files Built;

// One kind of CAPI library in this prefix.
struct Slot {
  int Bits;
  std::string Folder;    // as this 32-bit process reaches it
  std::string Library;   // Folder\CAPI2032.DLL
  std::string Original;  // Folder\C2032ORG.DLL
  std::string Vendor;    // the vendor's library put there
  std::string Protocol;  // the trace module's protocol file
};
// The 32-bit slot, and on 64-bit Windows the 64-bit one.
const std::vector<Slot>& Slots();
bool SixtyFourBit();

// Each slot's system folder with nothing but the vendor's library, and neither protocol file
// of its module; without any CAPI library (the prefix as it was) when VENDOR is false.
void ArrangeSystemFolders(bool vendor = true);

// Sets each of NAMED ("--tool") from the pairs "--tool PATH" of the command line, a host path
// as ctest hands it over turned into Wine's (the host's root is drive Z:). False, with a
// line on the standard error, when one is unknown or missing.
bool TakeArguments(int argc, char** argv, const std::map<std::string, std::string*>& named);

inline constexpr char Root[] = "C:\\capi-install-test";
std::string Dist32();  // capi-install and CAPI2032.dll
std::string Dist64();  // CAPI2064.dll

// Paths and commands in UTF-8.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeFolder(const std::string& path);
// Removes every file that NAME means in FOLDER, whatever its spelling.
void RemoveAll(const std::string& folder, const std::string& name);
void RemoveTree(const std::string& folder);
void Copy(const std::string& from, const std::string& to);

enum class Rights {
  Elevated,              // an administrator's elevated token, as Wine starts programs
  Limited,               // the administrator's limited token: a prompt not run as administrator
  AdministratorsDenied,  // the Administrators group only for denying access
};

struct Ran {
  DWORD Status = 0;
  std::string Out;
  std::string Err;
};
// Runs COMMAND (a whole command line) in FOLDER and waits for it; its output as written.
Ran RunProgram(const std::string& command, const std::string& folder = Root,
               Rights rights = Rights::Elevated);
// capi-install with ARGUMENTS.
Ran Install(const std::string& arguments, Rights rights = Rights::Elevated);

// A process that holds a file until it is destroyed: "open" (sharing reading only) or
// "load" (as a module).
class Holder {
 public:
  Holder(const std::string& mode, const std::string& path);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Holding() const { return holding_; }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE input_ = nullptr;
  bool holding_ = false;
};

// Every file of a folder: its name as spelled, size, attributes, time of last writing and a
// hash of its bytes.
struct FileRecord {
  uint64_t Size;
  DWORD Attributes;
  uint64_t Written;
  uint64_t Hash;
  bool operator==(const FileRecord&) const = default;
};
using FolderSnapshot = std::map<std::string, FileRecord>;
FolderSnapshot Snapshot(const std::string& folder);
// The system folders of every slot, by folder.
std::map<std::string, FolderSnapshot> SnapshotSystem();
// "+ name", "- name" and "~ name" lines for what differs; empty when nothing does.
std::string Differences(const std::map<std::string, FolderSnapshot>& before,
                        const std::map<std::string, FolderSnapshot>& after);

}  // namespace wine_install
