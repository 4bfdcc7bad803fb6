// An OpenGL 3.3 core context with no window and no display server: EGL on Mesa's surfaceless
// platform (software rendering when there is no GPU), drawing into a multisampled framebuffer
// object that is read back as an RGBA image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cli {

class HeadlessGl {
  public:
    HeadlessGl();
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;

    // Makes the context current with a width x height framebuffer bound for drawing.
    // False with the reason in `error`.
    bool open(int width, int height, std::string& error);

    // Resolves the samples and reads the picture: rows top to bottom, RGBA, alpha as drawn.
    std::vector<uint8_t> read();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace cli
