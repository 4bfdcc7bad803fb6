#include "cli/render_command.h"

#include <stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "cli/draw_warm_up.h"
#include "cli/headless_gl.h"
#include "cli/render_times.h"
#include "convert/preview_model.h"
#include "io/atomic_file.h"
#include "io/file_plan.h"
#include "io/hex_digits.h"
#include "io/image_decode.h"
#include "pipeline/argument_walk.h"
#include "pipeline/model_open.h"
#include "pipeline/output_plan.h"
#include "view/document_camera.h"
#include "view/framing.h"
#include "view/model_bounds.h"
#include "view/orbit_camera.h"
#include "view/preview_drawing.h"
#include "view/renderer3d.h"

namespace cli {

namespace {

bool parseNumber(const std::string& text, int& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Decodes a texture (PNG, JPEG, BMP, TGA) for a picture whose longest side is pictureSize pixels,
// reduced while it is decoded to no more than that a side: drawn mipmapped, a texture shows
// through its levels no larger than the picture, and the reduction (a mean of squares of pixels)
// is what those levels hold, so the picture hardly changes while uploading costs a sixteenth for
// a 1024-pixel texture in a 256-pixel thumbnail. nullptr leaves the white fallback.
convert::TextureHandle loadTexture(const std::string& path, int pictureSize) {
    io::DecodedImage decoded;
    std::string reason;
    if (!io::decodeImageFile(path, pictureSize, decoded, reason)) return nullptr;
    auto image = std::make_shared<convert::TextureImage>();
    image->width = decoded.width;
    image->height = decoded.height;
    image->rgba = std::move(decoded.rgba);
    image->path = path;
    return image;
}

} // namespace

bool parseRenderArgs(const std::vector<std::string>& words, RenderArgs& args, std::string& error) {
    std::vector<std::string> inputs;
    pipeline::ConversionSettings settings;
    settings.model = args.settings;
    auto seen = [&args, &settings](const pipeline::OptionRow& row, const std::string& v, std::string& why) {
        const std::string_view name = row.name;
        if (name == "output") {
            args.output = v;
        } else if (name == "size") {
            if (!parseNumber(v, args.size) || args.size < 8 || args.size > 4096) {
                why = "--size takes a number of pixels from 8 to 4096, not " + v;
                return false;
            }
        } else if (name == "camera") {
            args.documentCamera = v == "document";
        } else if (name == "engine-view") {
            args.engineView = true;
        } else if (name == "view") {
            int used = 0;
            float* c = args.view;
            const int read = std::sscanf(v.c_str(), "%f,%f,%f,%f,%f,%f,%f%n", &c[0], &c[1], &c[2], &c[3],
                                         &c[4], &c[5], &c[6], &used);
            bool ok = read == 7 && c[6] > 0.0f && c[6] < 180.0f;
            if (ok && v.size() > size_t(used))
                ok = std::sscanf(v.c_str() + used, ",%dx%d", &args.width, &args.height) == 2 &&
                     args.width >= 8 && args.width <= 4096 && args.height >= 8 && args.height <= 4096;
            if (!ok) {
                why = "--view takes ex,ey,ez,tx,ty,tz,fovy[,WIDTHxHEIGHT], not " + v;
                return false;
            }
            args.hasView = true;
        } else if (name == "background") {
            if (v == "transparent") {
                args.transparent = true;
                return true;
            }
            std::string hex = !v.empty() && v[0] == '#' ? v.substr(1) : v;
            bool ok = hex.size() == 6;
            for (int c = 0; ok && c < 3; ++c) {
                int hi = io::hexDigitValue(hex[size_t(c) * 2]),
                    lo = io::hexDigitValue(hex[size_t(c) * 2 + 1]);
                ok = hi >= 0 && lo >= 0;
                if (ok) args.background[c] = static_cast<unsigned char>(hi * 16 + lo);
            }
            if (!ok) {
                why = "--background takes transparent or a colour RRGGBB, not " + v;
                return false;
            }
            args.transparent = false;
        } else {
            return pipeline::setOption(row, v, settings, why);
        }
        return true;
    };
    if (!pipeline::walkArguments(words, pipeline::kRenderCommand, seen, inputs, error)) return false;
    args.settings = settings.model;
    if (inputs.size() != 1) {
        error = inputs.empty() ? "render needs an input file" : "render takes one input file";
        return false;
    }
    args.input = inputs[0];
    if (args.output.empty()) {
        error = "render needs -o OUT.png";
        return false;
    }
    return true;
}

namespace {

// Straight alpha for PNG: the picture was blended over transparent black, so partly covered
// pixels (the model's anti-aliased edges) hold colour times coverage.
void unpremultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const int a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>(std::min(255, (rgba[i + c] * 255 + a / 2) / a));
    }
}

// The model's open for the picture, run on a thread of its own: it owns its inputs and its
// results, which the command reads once the thread is joined.
struct ModelJob {
    std::string path;
    pipeline::ModelSettings settings;
    int pictureSize = 0;

    pipeline::OpenedModel opened;
    std::vector<io::PlannedFile> textures; // every texture file found, decoded or not
    std::exception_ptr thrown;             // memory exhausted, ...: thrown again by the command
    RenderPhase open{"open model (read, convert)"}, decoding{"  of which texture decoding"};
};

void openForPicture(ModelJob& job) {
    PhaseClock clock;
    try {
        pipeline::OpenRequest request;
        request.path = job.path;
        request.settings = job.settings;
        request.keepPartial = true; // a thumbnail shows what could be read
        request.forBundle = false;  // a picture needs no bundle, however large it would be
        request.loadTexture = [&job](const std::string& path) {
            job.textures.push_back({path, "the texture", {}});
            PhaseClock decode;
            convert::TextureHandle texture = loadTexture(path, job.pictureSize);
            PhaseClock decoded;
            job.decoding.wallSeconds += decoded.wall - decode.wall;
            job.decoding.cpuSeconds += decoded.cpu - decode.cpu;
            return texture;
        };
        job.opened = pipeline::openModel(request);
    } catch (...) {
        job.thrown = std::current_exception();
    }
    PhaseClock end;
    job.open.wallSeconds = end.wall - clock.wall;
    job.open.cpuSeconds = end.cpu - clock.cpu;
}

} // namespace

int runRender(const RenderArgs& args) {
    RenderTimes times;
    PhaseClock clock;
    auto fail = [](const std::string& file, const std::string& text) {
        std::fprintf(stderr, "varnholt-cli: %s: %s\n", file.c_str(), text.c_str());
        return 1;
    };
    // The picture may be no file the run reads: the model, or (below) one of its textures.
    io::FilePlan plan;
    if (std::string refused =
            io::addToPlan(plan, {{args.input, "the model", {}}}, {{args.output, "the picture", {}}});
        !refused.empty())
        return fail(args.input, refused + "; nothing written");

    // The model is read, converted and its textures decoded on a second thread while this one
    // starts OpenGL (Mesa's driver loads and the shaders compile): on two cores they overlap.
    view::preferQuickShaderCompiles();
    ModelJob job;
    job.path = args.input;
    job.settings = args.settings;
    const int width = args.width > 0 ? args.width : args.size,
              height = args.height > 0 ? args.height : args.size;
    job.pictureSize = std::max(width, height);
    std::jthread worker; // joined on every way out, a failure to start OpenGL included
    try {
        worker = std::jthread(openForPicture, std::ref(job));
    } catch (const std::system_error&) {
        openForPicture(job); // no thread to be had: one after the other
    }
    auto joinModel = [&] {
        if (worker.joinable()) worker.join();
        times.phases.push_back(job.open);
        times.phases.push_back(job.decoding);
        if (job.thrown) std::rethrow_exception(job.thrown);
    };

    HeadlessGl gl;
    std::vector<uint8_t> rgba;
    {
        // The renderer and the models' GPU copies go before the context.
        view::Renderer3D renderer;
        std::string error;
        bool drawable = gl.open(width, height, error);
        times.add("EGL set-up", clock);
        drawable = drawable && renderer.init(&error);
        times.add("renderer (shaders)", clock);
        if (args.engineView) renderer.setShading(view::Shading::flat);
        if (drawable) warmUpDrawing(renderer, gl, width, height);
        times.add("warm-up draw", clock);
        joinModel();
        times.add("wait for the model", clock);
        pipeline::OpenedModel& opened = job.opened;
        if (opened.failure == pipeline::OpenFailure::cannotOpen)
            return fail(args.input, "cannot open: " + opened.reason);
        if (!opened.ok()) return fail(args.input, opened.reason);
        if (std::string refused = io::addToPlan(plan, job.textures, {}); !refused.empty())
            return fail(args.input, refused + "; nothing written");
        if (!drawable) return fail(args.output, "cannot draw: " + error);

        std::vector<convert::ConvertedModel> models(1);
        models[0] = std::move(opened.model);
        mqo::MqoDocument lights;
        lights.scene = opened.scene;
        std::vector<convert::PreviewModel> previews(1);
        convert::buildPreviewModel(models[0], previews[0]);
        previews[0].model = 0;
        convert::updatePose(previews[0]);
        times.add("preview model", clock);

        // Lit as the window shows a freshly opened model: ambient 0.50 and the document's light.
        renderer.setAmbientLight({0.5f, 0.5f, 0.5f, 1.0f});
        view::applyDocumentLights(lights, renderer);
        if (args.transparent)
            renderer.setBackground({0, 0, 0, 0});
        else
            renderer.setBackground({args.background[0] / 255.0f, args.background[1] / 255.0f,
                                    args.background[2] / 255.0f, 1.0f});

        // The preview's starting angles, moved to show the whole model as the window frames it.
        view::OrbitCamera camera = view::defaultOrbitCamera();
        const view::Bounds3 box = view::modelBounds(models);
        view::frameModel(camera, box, 1.0, view::FrameWhen::always);
        const view::DocumentView documentView = args.documentCamera
                                                    ? view::documentView(opened.scene, args.settings.scale)
                                                    : view::DocumentView{};
        renderer.beginFrame(width, height);
        if (args.hasView) {
            // The bundle's z is the preview's -z.
            const float* c = args.view;
            renderer.setCamera({c[0], c[1], -c[2]}, {c[3], c[4], -c[5]}, {0.0f, 1.0f, 0.0f},
                               c[6] * 3.14159265f / 180.0f, 0.25f, 10000.0f);
        } else if (documentView.usable) {
            view::applyDocumentView(documentView, renderer, box.empty() ? nullptr : &box);
        } else {
            view::applyCamera(camera, renderer, box.empty() ? nullptr : &box);
        }
        view::drawModels(renderer, models, previews);
        times.add("draw (texture upload)", clock);
        rgba = gl.read();
        times.add("rasterise, read back", clock);
        models.clear();
        previews.clear();
    }
    if (args.transparent) unpremultiply(rgba);

    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4))
        return fail(args.output, "cannot encode the PNG");
    times.add("PNG encode", clock);
    io::WriteResult written = io::writeFileAtomic(args.output, png);
    if (!written.ok) return fail(args.output, "cannot write: " + written.reason);
    times.add("write", clock);
    printRenderTimes(times);
    return 0;
}

} // namespace cli
