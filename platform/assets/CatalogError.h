#pragma once
// A content catalog that cannot be used: not JSON, a missing or wrongly typed field, a name that
// is not safe as a file name, a dependency on nothing. The whole catalog is refused.
#include "platform/core/Errors.h"

class CatalogError : public FormatError {
 public:
  using FormatError::FormatError;
};
