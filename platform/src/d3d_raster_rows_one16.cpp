// The row routines that draw one pixel at a time into 16-bit (5-6-5) targets: their half of the
// table of routines, compiled on its own (d3d_raster_rows.h).
#include "d3d_raster_rows.h"

namespace plat::detail::raster {
constinit const RowHalf kRowsOneByOne16 = MakeRowHalf<kOneByOne, 16>();
}  // namespace plat::detail::raster
