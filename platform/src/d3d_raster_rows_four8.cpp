// The row routines that draw four pixels at a time (SSE2) into 8-bit palettised targets: their half
// of the table of routines, compiled on its own (d3d_raster_rows.h).
#include "d3d_raster_rows.h"

#if RASTER_SSE2
namespace plat::detail::raster {
constinit const RowHalf kRowsFour8 = MakeRowHalf<kFour, 8>();
}  // namespace plat::detail::raster
#endif
