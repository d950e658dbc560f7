// The row routines that draw four pixels at a time (SSE2) into 16-bit (5-6-5) targets: their half
// of the table of routines, compiled on its own (d3d_raster_rows.h).
#include "d3d_raster_rows.h"

#if RASTER_SSE2
namespace plat::detail::raster {
constinit const RowHalf kRowsFour16 = MakeRowHalf<kFour, 16>();
}  // namespace plat::detail::raster
#endif
