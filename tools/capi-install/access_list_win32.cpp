#include "tools/capi-install/access_list_win32.h"

// After windows.h:
#include <sddl.h>

#include "tools/common/utf8.h"

namespace capi_install {

DWORD MakeAcl(const AccessList& list, OwnedAcl& acl) {
  acl.Bytes().clear();
  if (list.Open) return 0;
  std::vector<PSID> sids;
  DWORD error = 0;
  DWORD size = sizeof(ACL);
  for (const AccessEntry& entry : list.Entries) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(tool::Wide(entry.Sid).c_str(), &sid)) {
      error = GetLastError();
      break;
    }
    sids.push_back(sid);
    // Allowed and denied entries have one layout: a header, the mask, the SID.
    size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  }
  if (error == 0) {
    acl.Bytes().assign(size, 0);
    if (!InitializeAcl(acl.Acl(), size, ACL_REVISION)) error = GetLastError();
    for (std::size_t i = 0; error == 0 && i < sids.size(); ++i) {
      const AccessEntry& entry = list.Entries[i];
      const DWORD flags = entry.InheritOnly ? INHERIT_ONLY_ACE : 0;
      const BOOL added =
          entry.Allow ? AddAccessAllowedAceEx(acl.Acl(), ACL_REVISION, flags, entry.Rights, sids[i])
                      : AddAccessDeniedAceEx(acl.Acl(), ACL_REVISION, flags, entry.Rights, sids[i]);
      if (!added) error = GetLastError();
    }
  }
  for (PSID sid : sids) LocalFree(sid);
  return error;
}

DWORD Describe(const AccessList& list, OwnedAcl& acl, SECURITY_DESCRIPTOR& descriptor) {
  if (const DWORD error = MakeAcl(list, acl); error != 0) return error;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl.Acl(), FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return GetLastError();
  }
  return 0;
}

AccessList ListOf(const ACL* dacl) {
  AccessList list{dacl == nullptr, {}};
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // Only these two kinds stand in a file's list.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) {
      continue;
    }
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(&entry->SidStart, &sid)) continue;
    list.Entries.push_back({header->AceType == ACCESS_ALLOWED_ACE_TYPE, tool::Utf8(sid),
                            entry->Mask, (header->AceFlags & INHERIT_ONLY_ACE) != 0});
    LocalFree(sid);
  }
  return list;
}

}  // namespace capi_install
