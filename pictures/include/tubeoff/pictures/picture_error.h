#pragma once
// Every failure to read a picture: the message names the file and what is wrong with it.
#include <stdexcept>

namespace tubeoff::pictures {

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that is no picture of a format read here at all (a video clip, for example).
class NotAPictureError : public PictureError {
public:
    using PictureError::PictureError;
};

}  // namespace tubeoff::pictures
