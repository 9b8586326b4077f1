// Who may write a protocol file. Applications of every account append to the one protocol
// file; standard users may not create files in the root of C:, so capi-install makes the
// file for them, with an access list that lets them append and nothing more: not read what
// other accounts' applications recorded, not cut or delete it.
#pragma once

#include <cstdint>

#include "tools/capi-install/install_system.h"

namespace capi_install {

namespace sid {
inline constexpr char kEveryone[] = "S-1-1-0";
inline constexpr char kAuthenticatedUsers[] = "S-1-5-11";
inline constexpr char kSystem[] = "S-1-5-18";
inline constexpr char kAdministrators[] = "S-1-5-32-544";
inline constexpr char kUsers[] = "S-1-5-32-545";
}  // namespace sid

namespace rights {
inline constexpr uint32_t kAppendData = 0x0004;
inline constexpr uint32_t kReadAttributes = 0x0080;
inline constexpr uint32_t kReadControl = 0x00020000;
inline constexpr uint32_t kSynchronize = 0x00100000;
inline constexpr uint32_t kFileAll = 0x001F01FF;
// What the module asks for when it opens the protocol (the system adds synchronizing).
inline constexpr uint32_t kAppend = kAppendData | kReadAttributes | kSynchronize;
}  // namespace rights

// The system and administrators may do everything; users append, see its attributes and
// read the list itself.
AccessList ProtocolAccess();

// Whether LIST lets the applications of any standard account append: the groups that every
// such account has (Everyone, Authenticated Users, Users), its entries taken in their order
// as Windows does.
bool StandardUsersAppend(const AccessList& list);

}  // namespace capi_install
