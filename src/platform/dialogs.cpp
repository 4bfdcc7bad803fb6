/*
 * Shows GTK's file, colour and replace-question dialogs from a program that has its own frame
 * loop, blocking until there is an answer. Each dialog takes the same path: initGtk, build,
 * prepareWindow, run, take the answer, closeDialog. When GTK cannot start or the user backs out,
 * the caller gets nullopt, or cancel for the replace question. That question can also be answered
 * by a timer, which draws the dialog to a PNG and clicks a button. gtkDialogs wraps all of this as
 * callbacks that carry their button texts with them.
 */
#include "platform/dialogs.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <clocale>
#include <cmath>

namespace platform {

bool initGtk() {
    // GTK can be started once per process; the outcome (no display, say) is final.
    static const bool started = [] {
        // GTK would set every locale category from the environment itself; numbers stay "C".
        setlocale(LC_ALL, "");
        // Must follow the LC_ALL call, which sets this category too. With a decimal-comma locale,
        // printf and strtod would otherwise use "0,5" for 0.5. GTK's own setlocale has to be
        // disabled before gtk_init_check, or it would undo this.
        setlocale(LC_NUMERIC, "C");
        gtk_disable_setlocale();
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return started;
}

namespace {

// Lets GTK finish unmapping a closed dialog; our own frame loop does not run GTK's. The dialog is
// hidden first and destroyed after the pending events (such as the release of the key that closed
// it) have been delivered to it.
void closeDialog(GtkWidget* dialog) {
    while (gtk_events_pending()) gtk_main_iteration();
    gtk_widget_hide(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
}

// False only on an X11 screen whose manager has no name or the name "unknown", which GDK reports
// when none is running. The screen is tested at run time because a GTK built with X11 can also run
// on another backend; those count as managed.
bool hasWindowManager(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GDK_IS_X11_SCREEN(screen)) {
        const char* name = gdk_x11_screen_get_window_manager_name(screen);
        return name && g_strcmp0(name, "unknown") != 0;
    }
#else
    (void)window;
#endif
    return true;
}

// Without a window manager nobody places the dialog: it would open at 0,0 and larger than the
// screen. Give it a size that fits and centre it on the monitor.
void placeWithoutWindowManager(GtkWidget* window, gpointer) {
    if (hasWindowManager(window)) return;
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display need not have a primary monitor; the first one stands in, and with none at all the
    // dialog stays as it is.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    // The size is raised to at least 640x420, then capped at 800x560 and at the work area less 40
    // pixels. A 500x300 dialog on a 1024x768 area becomes 640x420 and moves to 192,174.
    width = std::min({std::max(width, 640), 800, area.width - 40});
    height = std::min({std::max(height, 420), 560, area.height - 40});
    // These floors come last and win over the work area, so a tiny or empty one cannot make the
    // size zero or negative.
    width = std::max(width, 200);
    height = std::max(height, 150);
    gtk_window_resize(GTK_WINDOW(window), width, height);
    gtk_window_move(GTK_WINDOW(window), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
}

// Call this before the dialog is shown: the placement hangs on its "map" signal, which fires when
// the window goes up.
void prepareWindow(GtkWidget* dialog, const char* role) {
    gtk_window_set_role(GTK_WINDOW(dialog), role);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    g_signal_connect(dialog, "map", G_CALLBACK(placeWithoutWindowManager), nullptr);
}

// Changes a to z alone, whatever the locale, so the bytes of UTF-8 letters pass through intact:
// "*.fbx" becomes "*.FBX".
std::string asciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& pattern : f.patterns) {
            // "*.*" is the Windows way of saying every file; names without a dot count too here.
            if (pattern == "*.*" || pattern == "*") {
                gtk_file_filter_add_pattern(filter, "*");
                continue;
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
            // Models made on Windows often carry upper-case extensions.
            const std::string upper = asciiUpper(pattern);
            // A pattern with no lower-case letters is its own upper form and is not added twice.
            if (upper != pattern) gtk_file_filter_add_pattern(filter, upper.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter); // the chooser takes ownership
    }
}

// Serves both opening and saving; action decides the accept button's caption, the window role and
// whether a name is suggested. The result stays empty unless the user accepts and GTK can give a
// local path.
std::optional<std::string> runFileChooser(const std::string& title, const std::vector<FileFilter>& filters,
                                          GtkFileChooserAction action, const FileSuggestion& suggestion,
                                          const DialogTexts& texts) {
    if (!initGtk()) return std::nullopt;
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, action, texts.cancel.c_str(), GTK_RESPONSE_CANCEL,
        save ? texts.save.c_str() : texts.open.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    prepareWindow(dialog, save ? "varnholt-save" : "varnholt-open");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Keeps the choice to local files, since the result is read as a file name and not as a URI.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    addFilters(chooser, filters);
    // A folder that has since been removed is passed over, leaving GTK to choose where to start.
    if (!suggestion.folder.empty() && g_file_test(suggestion.folder.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, suggestion.folder.c_str());
    // GTK accepts a suggested name only in a save dialog; an open dialog selects files that exist.
    if (save && !suggestion.name.empty()) gtk_file_chooser_set_current_name(chooser, suggestion.name.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    std::optional<std::string> result;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // The name is allocated for the caller, so it is copied and then released with g_free.
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            result = std::string(name);
            g_free(name);
        }
    }
    closeDialog(dialog);
    return result;
}

uint8_t toByte(double channel) {
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
}

} // namespace

std::optional<std::string> gtkOpenFile(const std::string& title, const std::vector<FileFilter>& filters,
                                       const FileSuggestion& suggestion, const DialogTexts& texts) {
    return runFileChooser(title, filters, GTK_FILE_CHOOSER_ACTION_OPEN, suggestion, texts);
}

std::optional<std::string> gtkSaveFile(const std::string& title, const std::vector<FileFilter>& filters,
                                       const FileSuggestion& suggestion, const DialogTexts& texts) {
    return runFileChooser(title, filters, GTK_FILE_CHOOSER_ACTION_SAVE, suggestion, texts);
}

std::optional<Color8> gtkChooseColor(const Color8& initial, const DialogTexts& texts) {
    if (!initGtk()) return std::nullopt;
    GtkWidget* dialog = gtk_color_chooser_dialog_new(texts.colorTitle.c_str(), nullptr);
    prepareWindow(dialog, "varnholt-color");
    GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
    // Alpha is neither offered nor kept: initial.a is ignored and the result is always opaque,
    // 255.
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    const GdkRGBA start{initial.r / 255.0, initial.g / 255.0, initial.b / 255.0, 1.0};
    gtk_color_chooser_set_rgba(chooser, &start);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    std::optional<Color8> result;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        GdkRGBA picked{};
        gtk_color_chooser_get_rgba(chooser, &picked);
        result = Color8{toByte(picked.red), toByte(picked.green), toByte(picked.blue), 255};
    }
    closeDialog(dialog);
    return result;
}

namespace {

// Shared by gtkConfirmReplace and its timer. It lives on that function's stack, so the timer must
// not outlast the call.
struct DriverState {
    const ReplaceQuestionDriver* driver;
    GtkWidget* dialog;
    GtkWidget* press;
    int ticksMapped = 0;
    bool done = false;
};

// Once the dialog has been drawn on screen: its picture, then the button.
gboolean driveReplaceQuestion(gpointer data) {
    auto* state = static_cast<DriverState*>(data);
    if (state->done) return G_SOURCE_REMOVE;
    // A few ticks after it maps, so that its layout and first drawing are done.
    if (!gtk_widget_get_mapped(state->dialog) || ++state->ticksMapped < 4) return G_SOURCE_CONTINUE;
    // Set before the click, which ends gtk_dialog_run. gtkConfirmReplace reads it to tell whether
    // the timer has removed itself.
    state->done = true;
    const int width = gtk_widget_get_allocated_width(state->dialog);
    const int height = gtk_widget_get_allocated_height(state->dialog);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Draws the widget into an image of its own size, so windows lying over it on screen do not
    // show in the picture.
    gtk_widget_draw(state->dialog, cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, state->driver->screenshotPath.c_str());
    cairo_surface_destroy(surface);
    gtk_button_clicked(GTK_BUTTON(state->press));
    return G_SOURCE_REMOVE;
}

} // namespace

ReplaceChoice gtkConfirmReplace(const ReplaceQuestion& question, const ReplaceQuestionDriver* driver) {
    // Without a display nobody can agree to a replacement, so the answer is cancel.
    if (!initGtk()) return ReplaceChoice::cancel;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "%s", question.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
    prepareWindow(dialog, "varnholt-replace");
    std::string list;
    for (const std::string& file : question.files) list += (list.empty() ? "" : "\n") + file;
    // The "%s" keeps a percent sign in a file name from being read as a format.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", list.c_str());
    GtkWidget* cancel =
        gtk_dialog_add_button(GTK_DIALOG(dialog), question.cancelCaption.c_str(), GTK_RESPONSE_CANCEL);
    GtkWidget* keep = nullptr;
    // An empty caption means the question has no such choice. The answers 1 and 2 cannot clash
    // with GTK's own response codes, which are negative.
    if (!question.keepMaterialCaption.empty())
        keep = gtk_dialog_add_button(GTK_DIALOG(dialog), question.keepMaterialCaption.c_str(), 2);
    GtkWidget* all = gtk_dialog_add_button(GTK_DIALOG(dialog), question.replaceAllCaption.c_str(), 1);
    // Enter does not replace: cancel is the answer that loses nothing.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_widget_grab_focus(cancel);

    DriverState state{driver, dialog, nullptr};
    if (driver) {
        // A driver that asks for keepMaterial when that button is absent presses cancel instead.
        state.press = driver->press == ReplaceChoice::replaceAll             ? all
                      : driver->press == ReplaceChoice::keepMaterial && keep ? keep
                                                                             : cancel;
        g_timeout_add(50, driveReplaceQuestion, &state);
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    closeDialog(dialog);
    // If the dialog was answered before the timer acted, the timer is still registered with a
    // pointer to state, which is about to go out of scope.
    if (driver && !state.done) g_source_remove_by_user_data(&state);
    if (response == 1) return ReplaceChoice::replaceAll;
    if (response == 2) return ReplaceChoice::keepMaterial;
    // Closing the window or pressing Escape gives one of GTK's negative codes and lands here with
    // the cancel button.
    return ReplaceChoice::cancel;
}

Dialogs gtkDialogs(const DialogTexts& texts) {
    Dialogs d;
    // texts is captured by copy, since the callbacks can outlive the reference passed in.
    d.openFile = [texts](const std::string& title, const std::vector<FileFilter>& filters,
                         const FileSuggestion& suggestion) {
        return gtkOpenFile(title, filters, suggestion, texts);
    };
    d.saveFile = [texts](const std::string& title, const std::vector<FileFilter>& filters,
                         const FileSuggestion& suggestion) {
        return gtkSaveFile(title, filters, suggestion, texts);
    };
    d.chooseColor = [texts](const Color8& initial) { return gtkChooseColor(initial, texts); };
    d.confirmReplace = [](const ReplaceQuestion& question) { return gtkConfirmReplace(question); };
    return d;
}

} // namespace platform
