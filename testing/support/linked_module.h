// Natively, the trace module linked into a test or benchmark program, attached as a process
// attaches the loaded DLL (link capi_linked_module: the interposer and the fake platform).
#pragma once

#include <string>

#include "testing/support/option_bytes.h"

namespace support {

// The value bytes of the module's option records set as a byte editor sets them in its
// file; the module reads them when a tracer is made.
void SetModuleOptions(const OptionBytes& bytes);

// The module as a process loads it afresh: its protocol file at PATH (natively the module
// reads where from CAPI2032_PRT), the option bytes given, the fake platform's library as it
// starts, and the module's state as just loaded (interposer::ResetModuleState).
void LoadModuleAfresh(const std::string& protocolPath, const OptionBytes& bytes = {});
// Every attachment left detached and the state as just loaded again; the protocol's path
// forgotten.
void UnloadModule();

}  // namespace support
