// Names the cases of a parameterised test by their Name field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace capi_install {

struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& tested) const {
    return tested.param.Name;
  }
};

}  // namespace capi_install
