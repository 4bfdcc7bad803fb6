#pragma once
// A hidden SDL window with an OpenGL 3.3 core context for renderer tests, pixel read-back and PNG
// screenshots under build/screenshots/. Run with SDL_VIDEODRIVER=offscreen and Mesa's software
// renderer for deterministic pictures.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace testgl {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class OffscreenGl {
  public:
    OffscreenGl(int width, int height) : width_(width), height_(height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ =
            SDL_CreateWindow("renderer test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            error_ = SDL_GetError();
            return;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) error_ = SDL_GetError();
    }
    ~OffscreenGl() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Reads the back buffer, rows top to bottom.
    void read() {
        glFinish();
        pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
        std::vector<uint8_t> up(pixels_.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
        const size_t row = static_cast<size_t>(width_) * 4;
        for (int y = 0; y < height_; ++y)
            std::copy_n(up.data() + row * (height_ - 1 - y), row, pixels_.data() + row * y);
    }
    // Pixel at window coordinates (x right, y down) of the last read().
    Rgba at(int x, int y) const {
        const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Writes the last read() to build/screenshots/<name>.png and returns the path.
    std::string save(const std::string& name) const {
        const std::filesystem::path dir = std::filesystem::path(VARNHOLT_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (name + ".png")).string();
        stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4);
        return path;
    }

  private:
    int width_, height_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
    std::vector<uint8_t> pixels_;
};

// Number of pixels that differ by more than `tolerance` in any channel.
inline int countDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 8) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
                ++n;
                break;
            }
    return n;
}

} // namespace testgl
