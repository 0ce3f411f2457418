// A unit of work for the toolkit's task thread.
#pragma once

#include <windows.h>

namespace DuiVision {

class IBaseTask {
 public:
  virtual ~IBaseTask() = default;
  // Runs on the task thread.
  virtual void TaskProcess() = 0;
};

}  // namespace DuiVision
