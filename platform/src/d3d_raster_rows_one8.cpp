// The row routines that draw one pixel at a time into 8-bit palettised targets: their half of the
// table of routines, compiled on its own (d3d_raster_rows.h).
#include "d3d_raster_rows.h"

namespace plat::detail::raster {
constinit const RowHalf kRowsOneByOne8 = MakeRowHalf<kOneByOne, 8>();
}  // namespace plat::detail::raster
