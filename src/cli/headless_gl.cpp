/*
 * Creates an OpenGL context that has no window or surface and hands back what was drawn in it as
 * pixels. open() builds everything in a local Impl and moves it to impl_ only at the end, so a
 * failed open leaves impl_ as it was and the local Impl's destructor frees what had been made.
 * Drawing goes into drawFbo, which a successful open() leaves bound and read() binds again. The GL
 * calls act on the calling thread's current context, so open(), drawing, read() and destruction
 * belong on one thread.
 */
#include "cli/headless_gl.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>

namespace cli {

// The GL names stay 0 until open() makes them. The glDelete calls ignore 0, so the destructor also
// copes with an Impl that was only partly built.
struct HeadlessGl::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint drawFbo = 0, drawColor = 0, drawDepth = 0; // multisampled
    GLuint readFbo = 0, readColor = 0;                // resolved
    int width = 0, height = 0;

    ~Impl() {
        // The GL objects are deleted first, while their context is still current. The context is
        // then released, because EGL puts off destroying one that is current.
        if (context != EGL_NO_CONTEXT) {
            glDeleteFramebuffers(1, &drawFbo);
            glDeleteFramebuffers(1, &readFbo);
            glDeleteRenderbuffers(1, &drawColor);
            glDeleteRenderbuffers(1, &drawDepth);
            glDeleteRenderbuffers(1, &readColor);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // The display stays initialised: terminating it unloads Mesa's driver, which loses a few
        // of its own allocations on the way (a leak report in sanitizer builds), and the process
        // ends right after drawing anyway.
    }
};

HeadlessGl::HeadlessGl() = default;
HeadlessGl::~HeadlessGl() = default;

namespace {

std::string eglErrorText(const char* step) {
    char text[96];
    // eglGetError also resets the stored error, so this has to run before any other EGL call. A
    // step "eglInitialize" with error 0x3001 gives "eglInitialize failed (EGL error 0x3001)";
    // longer text is cut to fit the buffer.
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", step,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

// The surfaceless platform needs no X server, Wayland compositor or GPU device node; without the
// extension, the default display is the best left to try.
EGLDisplay openDisplay() {
    // Asking with EGL_NO_DISPLAY queries the client extensions, which can be read before any
    // display exists.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY) return d;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

GLuint renderbuffer(int samples, GLenum format, int width, int height) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // A count of 1 takes plain storage, so the resolved buffer and a multisampled one come from
    // the same helper. The new renderbuffer stays bound on return.
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return rb;
}

} // namespace

bool HeadlessGl::open(int width, int height, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    impl->display = openDisplay();
    if (impl->display == EGL_NO_DISPLAY) {
        error = "no EGL display (is Mesa's libegl-mesa0 installed?)";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(impl->display, &major, &minor)) {
        impl->display = EGL_NO_DISPLAY;
        error = eglErrorText("eglInitialize");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglErrorText("eglBindAPI(OpenGL)");
        return false;
    }
    // The surface type mask of 0 asks for no kind of surface. Left out, it would default to window
    // support, which a display without windows need not offer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(impl->display, configAttributes, &config, 1, &count) || count < 1) {
        // Contexts without a config are fine when drawing only into framebuffer objects.
        config = nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (impl->context == EGL_NO_CONTEXT) {
        error = eglErrorText("creating an OpenGL 3.3 core context");
        return false;
    }
    if (!eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context)) {
        error = eglErrorText("eglMakeCurrent without a surface");
        return false;
    }

    GLint maxSamples = 0, maxSize = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Checked before any storage is requested, since a side above this limit is a GL error that
    // would leave the renderbuffer without storage.
    if (width > maxSize || height > maxSize) {
        error = "the picture is larger than this OpenGL allows (" + std::to_string(maxSize) + " pixels)";
        return false;
    }
    // With a limit of 8 this picks 4 samples; with a limit of 2 it picks 1, which means no
    // multisampling.
    const int samples = maxSamples >= 4 ? 4 : 1;
    impl->drawColor = renderbuffer(samples, GL_RGBA8, width, height);
    impl->drawDepth = renderbuffer(samples, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &impl->drawFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, impl->drawFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl->drawColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, impl->drawDepth);
    // The status is that of the bound framebuffer, so it is taken here, before readFbo replaces
    // drawFbo in the binding.
    const GLenum drawStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    impl->readColor = renderbuffer(1, GL_RGBA8, width, height);
    glGenFramebuffers(1, &impl->readFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, impl->readFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl->readColor);
    const GLenum readStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (drawStatus != GL_FRAMEBUFFER_COMPLETE || readStatus != GL_FRAMEBUFFER_COMPLETE) {
        error = "cannot make an offscreen framebuffer";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, impl->drawFbo);
    impl_ = std::move(impl);
    return true;
}

std::vector<uint8_t> HeadlessGl::read() {
    if (!impl_) return {};
    const int w = impl_->width, h = impl_->height;
    // glReadPixels cannot read a multisampled framebuffer, so the blit first averages the samples
    // into readFbo. Source and target rectangles must have the same size for such a resolve.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->readFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->readFbo);
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->drawFbo);
    std::vector<uint8_t> rows(bottomUp.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first, so the rows are copied in reverse: with h = 3, output rows
    // 0, 1, 2 come from rows 2, 1, 0.
    for (int y = 0; y < h; ++y) std::memcpy(rows.data() + row * y, bottomUp.data() + row * (h - 1 - y), row);
    return rows;
}

} // namespace cli
