// The row routines that draw eight pixels at a time (AVX2, used where the processor has it) into
// 16-bit (5-6-5) targets: their half of the table of routines, compiled on its own
// (d3d_raster_rows.h).
#include "d3d_raster_rows.h"

#if RASTER_AVX2
namespace plat::detail::raster {
constinit const RowHalf kRowsEight16 = MakeRowHalf<kEight, 16>();
}  // namespace plat::detail::raster
#endif
