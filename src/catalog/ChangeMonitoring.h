#pragma once
#include <functional>
namespace halvex {
inline void StartChangeMonitoring(std::function<void()>) {}
inline void StopChangeMonitoring() {}
}
