// The eleven exported CAPI 2.0 entry points (ordinals 1 to 10 and 99) and the
// profile rendering of the CAPI_GET_PROFILE record.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern "C" {
uint32_t CAPI_CALL CAPI_REGISTER(uint32_t MessageBufferSize, uint32_t maxLogicalConnection,
                                 uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID);
uint32_t CAPI_CALL CAPI_RELEASE(uint32_t ApplID);
uint32_t CAPI_CALL CAPI_PUT_MESSAGE(uint32_t ApplID, void* pCAPIMessage);
uint32_t CAPI_CALL CAPI_GET_MESSAGE(uint32_t ApplID, void** ppCAPIMessage);
uint32_t CAPI_CALL CAPI_WAIT_FOR_SIGNAL(uint32_t ApplID);
uint32_t CAPI_CALL CAPI_GET_MANUFACTURER(char* szBuffer);
uint32_t CAPI_CALL CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                    uint32_t* pManufacturerMajor, uint32_t* pManufacturerMinor);
uint32_t CAPI_CALL CAPI_GET_SERIAL_NUMBER(char* szBuffer);
uint32_t CAPI_CALL CAPI_GET_PROFILE(void* pBuffer, uint32_t CtrlNr);
uint32_t CAPI_CALL CAPI_INSTALLED();
uint32_t CAPI_CALL CAPI_MANUFACTURER(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                     uint32_t a5);
}

// The profile text of the last CAPI_GET_PROFILE record.
constexpr uint32_t kProfileTextSize = 200;
extern char ProfileText[kProfileTextSize];

// Writes each of the `count` source bytes as two upper-case hex digits and a
// blank, then a line feed and a NUL: 3 * count + 2 characters.
void HexProfile(char* destination, const void* source, uint32_t count);
