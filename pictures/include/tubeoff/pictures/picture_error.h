#pragma once
// Every failure to read a picture: the message names the file and what is wrong with it.
#include <stdexcept>

namespace tubeoff::pictures {

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tubeoff::pictures
