// Answers every call with 0x1009; only its presence matters to these tests.
#include <cstdint>

#define STANDIN extern "C" uint32_t __stdcall
STANDIN CAPI_REGISTER(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) {
  return 0x1009;
}
STANDIN CAPI_RELEASE(uint32_t) {
  return 0x1009;
}
STANDIN CAPI_PUT_MESSAGE(uint32_t, void*) {
  return 0x1009;
}
STANDIN CAPI_GET_MESSAGE(uint32_t, void**) {
  return 0x1009;
}
STANDIN CAPI_WAIT_FOR_SIGNAL(uint32_t) {
  return 0x1009;
}
STANDIN CAPI_GET_MANUFACTURER(char*) {
  return 0x1009;
}
STANDIN CAPI_GET_VERSION(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {
  return 0x1009;
}
STANDIN CAPI_GET_SERIAL_NUMBER(char*) {
  return 0x1009;
}
STANDIN CAPI_GET_PROFILE(void*, uint32_t) {
  return 0x1009;
}
STANDIN CAPI_INSTALLED() {
  return 0x1009;
}
STANDIN CAPI_MANUFACTURER(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return 0x1009;
}
