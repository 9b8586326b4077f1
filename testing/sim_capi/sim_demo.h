// The controller side of one incoming data call, played for the demo application:
// LISTEN, the call with its B3 connection, one data block each way, and the
// remote party hanging up.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

using SimBytes = std::vector<uint8_t>;

class SimDemoCall {
 public:
  // The application sent `message`: queue the controller's answers.
  void Sent(const uint8_t* message, std::deque<SimBytes>& queue);
  // The application has just received `message`.
  void Received(const uint8_t* message, std::deque<SimBytes>& queue);

 private:
  uint16_t NextNumber() { return number_++; }

  uint16_t applId_ = 0;
  uint16_t number_ = 1;
};
