// The row routines that draw eight pixels at a time built for AVX-512 (used where the processor
// has it) into 8-bit palettised targets: their half of the table of routines, compiled on its own
// (d3d_raster_rows.h).
#define RASTER_ROWS_AVX512 1
#include "d3d_raster_rows.h"

#if RASTER_AVX2
namespace plat::detail::raster {
constinit const RowHalf kRowsEightAvx512_8 = MakeRowHalf<kEightAvx512, 8>();
}  // namespace plat::detail::raster
#endif
