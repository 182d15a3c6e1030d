// Sets or clears one environment variable for the life of the object.
#pragma once

#include "support/platform.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnwick::test
{

class EnvGuard
{
  public:
    EnvGuard(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        SetEnv(name, value);
    }
    ~EnvGuard() { SetEnv(name_, old_ ? old_->c_str() : nullptr); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace tarnwick::test
