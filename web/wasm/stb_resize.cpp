// The resampler's implementation, compiled into the module: Debian ships it as a native
// library only.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
