#include "pkg/busapi/busapi.h"

namespace busapi {

// Defined in this order in one file, so ErrUnavailable is built before the
// value that wraps it.
const platform::Error ErrUnavailable = platform::Error::New("unavailable");
const platform::Error ErrInstanceReplaced =
    platform::errors::Wrapf("instance_replaced: ", ErrUnavailable);

}  // namespace busapi
