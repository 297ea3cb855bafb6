// The bus API's error values. The checker names them as part of the protocol's
// vocabulary; no check returns or tests them.
#ifndef VESCORA_PKG_BUSAPI_BUSAPI_H_
#define VESCORA_PKG_BUSAPI_BUSAPI_H_

#include "internal/platform/errors/errors.h"

namespace busapi {

// "unavailable".
extern const platform::Error ErrUnavailable;
// "instance_replaced: unavailable", wrapping ErrUnavailable.
extern const platform::Error ErrInstanceReplaced;

}  // namespace busapi

#endif  // VESCORA_PKG_BUSAPI_BUSAPI_H_
