// capi-install's system services on Windows.
#pragma once

#include "tools/capi-install/install_system.h"

namespace capi_install {

class Win32System : public InstallSystem {
 public:
  std::optional<SystemFolder> CapiFolder(const ModuleKind& kind) override;
  std::string ProgramFolder() override;
  bool AdministratorRights() override;
  std::string ExistingName(const std::string& folder, const std::string& name) override;
  std::optional<std::vector<std::string>> FileNames(const std::string& folder) override;
  Outcome Read(const std::string& path, Bytes& bytes, std::size_t limit) override;
  std::optional<uint64_t> Size(const std::string& path) override;
  std::optional<VersionFacts> Version(const std::string& path) override;
  Outcome CheckUnused(const std::string& path) override;
  Outcome WriteTemporary(const std::string& folder, const Bytes& bytes, std::string& path) override;
  Outcome LinkTemporary(const std::string& existing, const std::string& folder,
                        std::string& path) override;
  Outcome WriteNew(const std::string& path, const Bytes& bytes) override;
  Outcome Link(const std::string& existing, const std::string& link) override;
  Outcome Replace(const std::string& from, const std::string& to) override;
  Outcome Remove(const std::string& path) override;
  bool AccessListsKept() override;
  Outcome WriteNewShared(const std::string& path, const AccessList& list) override;
  Outcome ReadAccess(const std::string& path, AccessList& list) override;
  Outcome SetAccess(const std::string& path, const AccessList& list) override;
  Outcome Empty(const std::string& path) override;
  Outcome ReadPieces(const std::string& path, uint64_t size,
                     const std::function<void(std::string_view)>& take) override;
  Outcome WriteWhole(const std::string& path,
                     const std::function<bool(ByteSink&)>& produce) override;
  std::string WindowsVersion() override;
  CivilTime Now() override;
};

}  // namespace capi_install
