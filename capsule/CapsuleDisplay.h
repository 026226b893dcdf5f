#pragma once

namespace tavi {

// Shows the capsule small or full size.
class CapsuleDisplay {
 public:
  virtual ~CapsuleDisplay() = default;
  virtual void setMini(bool mini) = 0;
};

}  // namespace tavi
