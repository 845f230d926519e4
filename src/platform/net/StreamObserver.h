#pragma once
// Implemented by components that take part in their object's state stream: the object's
// network view asks each of them in turn, in component order, to write (on the owner) or to
// read (on every other copy).
#include "platform/net/StateStream.h"

namespace brawler {

class StreamObserver {
  public:
    virtual ~StreamObserver() = default;
    virtual void onStreamWrite(StateStream&) {}
    virtual void onStreamRead(StateStream&) {}
};

}  // namespace brawler
