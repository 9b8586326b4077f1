// Access lists as Windows keeps them (an ACL of allowed and denied entries) and as
// capi-install reads them (AccessList), both ways.
#pragma once

#include <windows.h>

#include <vector>

#include "tools/capi-install/install_system.h"

namespace capi_install {

// An ACL in memory of its own; none for an open list.
class OwnedAcl {
 public:
  PACL Acl() { return bytes_.empty() ? nullptr : reinterpret_cast<PACL>(bytes_.data()); }
  std::vector<unsigned char>& Bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// LIST as an ACL; 0 or the error.
DWORD MakeAcl(const AccessList& list, OwnedAcl& acl);

// A security descriptor with LIST as its protected DACL (nothing inherited adds to it), whose
// ACL lives in ACL; 0 or the error.
DWORD Describe(const AccessList& list, OwnedAcl& acl, SECURITY_DESCRIPTOR& descriptor);

// The allowed and denied entries of DACL; null is the open list.
AccessList ListOf(const ACL* dacl);

}  // namespace capi_install
