#include "tools/capi-install/protocol_access.h"

#include <string_view>

namespace capi_install {

namespace {

// Generic rights as the file system reads them.
uint32_t FileRights(uint32_t mask) {
  constexpr uint32_t kGenericRead = 0x80000000, kGenericWrite = 0x40000000;
  constexpr uint32_t kGenericExecute = 0x20000000, kGenericAll = 0x10000000;
  uint32_t specific = mask & 0x0FFFFFFF;
  if (mask & kGenericRead) specific |= 0x00120089;
  if (mask & kGenericWrite) specific |= 0x00120116;
  if (mask & kGenericExecute) specific |= 0x001200A0;
  if (mask & kGenericAll) specific |= rights::kFileAll;
  return specific;
}

bool StandardGroup(std::string_view sid) {
  return sid == sid::kEveryone || sid == sid::kAuthenticatedUsers || sid == sid::kUsers;
}

}  // namespace

AccessList ProtocolAccess() {
  return AccessList{false,
                    {{true, sid::kSystem, rights::kFileAll},
                     {true, sid::kAdministrators, rights::kFileAll},
                     {true, sid::kUsers, rights::kAppend | rights::kReadControl}}};
}

bool StandardUsersAppend(const AccessList& list) {
  if (list.Open) return true;
  uint32_t wanted = rights::kAppend;
  for (const AccessEntry& entry : list.Entries) {
    if (entry.InheritOnly || !StandardGroup(entry.Sid)) continue;
    const uint32_t mask = FileRights(entry.Rights);
    if (!entry.Allow && (mask & wanted) != 0) return false;
    if (entry.Allow) wanted &= ~mask;
    if (wanted == 0) return true;
  }
  return false;
}

}  // namespace capi_install
