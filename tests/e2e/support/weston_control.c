/* A weston module for the end-to-end tests: what a user's Wayland session has and a
 * headless weston lacks, and what a test needs to see of the windows from outside.
 *
 *   weston --backend=headless-backend.so --modules=/path/to/weston_control.so
 *
 * It adds a seat with a keyboard, as every desktop session has one: the shell then
 * activates a new window and gives it the keyboard focus as it would for the user. It
 * listens on the Unix socket named by WESTON_CONTROL_SOCKET for one-line commands and
 * answers each with one line (or a count and that many lines):
 *
 *   display           the X display of XWayland, or an empty line without it
 *   output            x y width height of the first output, in the compositor's space
 *   shell             how many surfaces that are not windows are on the screen: the desktop
 *                     shell's background and panel once its client is up
 *   windows           N, then one line per window the shell knows:
 *                     pid shown focused maximized scale x y width height title
 *                     pid: the process of the Wayland client that made it (weston's own
 *                     for an X window: XWayland's connection is a socket pair weston made);
 *                     shown: on the screen (mapped, not minimised); focused: it has the
 *                     keyboard focus; scale: the scale its content is drawn at; the place
 *                     and size are the window's own part of its surface, in the
 *                     compositor's space.
 *   close TITLE       asks each window of that title to close, as a close button of the
 *                     compositor does (xdg_toplevel.close, or WM_DELETE_WINDOW for an X
 *                     window); answers with how many it asked
 *   keys CODE...      presses the keys (Linux input codes) in order and releases them in
 *                     reverse, on the seat's keyboard; answers "ok"
 *
 * Weston 10 ships no header for the functions that add a seat and feed it keys (its
 * backends use them); they are declared here as libweston 10 exports them. */
#define _GNU_SOURCE /* accept4 */
#include <libweston/libweston.h>
#include <libweston-desktop/libweston-desktop.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor, const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_release(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
		enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct control {
	struct weston_compositor *compositor;
	struct weston_seat seat;
	bool seat_ready;
	int listen_fd;
	char socket_path[sizeof(((struct sockaddr_un *)0)->sun_path)];
	struct wl_event_source *listen_source;
	struct wl_list connections; /* connection::link */
	struct wl_list surfaces;    /* tracked_surface::link */
	struct wl_listener surface_created;
	struct wl_listener compositor_destroyed;
};

struct connection {
	struct control *control;
	struct wl_list link;
	int fd;
	struct wl_event_source *source;
	char buffer[4096];
	size_t used;
};

struct tracked_surface {
	struct wl_list link;
	struct weston_surface *surface;
	struct wl_listener destroyed;
};

static void
surface_destroyed(struct wl_listener *listener, void *data)
{
	struct tracked_surface *tracked = wl_container_of(listener, tracked, destroyed);
	(void)data;
	wl_list_remove(&tracked->link);
	wl_list_remove(&tracked->destroyed.link);
	free(tracked);
}

static void
surface_created(struct wl_listener *listener, void *data)
{
	struct control *control = wl_container_of(listener, control, surface_created);
	struct tracked_surface *tracked = zalloc(sizeof *tracked);
	if (!tracked)
		return;
	tracked->surface = data;
	tracked->destroyed.notify = surface_destroyed;
	wl_signal_add(&tracked->surface->destroy_signal, &tracked->destroyed);
	wl_list_insert(control->surfaces.prev, &tracked->link);
}

/* Writes all of it; a test that stopped reading is gone anyway. */
static void
send_text(struct connection *connection, const char *text)
{
	size_t left = strlen(text);
	while (left > 0) {
		ssize_t written = write(connection->fd, text, left);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		text += written;
		left -= (size_t)written;
	}
}

static bool
on_screen(struct control *control, struct weston_surface *surface)
{
	struct weston_view *view;
	/* The compositor's list holds the views it draws: minimised ones are not in it. */
	wl_list_for_each(view, &control->compositor->view_list, link)
		if (view->surface == surface)
			return true;
	return false;
}

static void
send_windows(struct connection *connection)
{
	struct control *control = connection->control;
	struct weston_keyboard *keyboard = control->seat_ready ? weston_seat_get_keyboard(&control->seat) : NULL;
	struct tracked_surface *tracked;
	char line[1024];
	int count = 0;

	wl_list_for_each(tracked, &control->surfaces, link)
		if (weston_surface_is_desktop_surface(tracked->surface))
			count++;
	snprintf(line, sizeof line, "%d\n", count);
	send_text(connection, line);

	wl_list_for_each(tracked, &control->surfaces, link) {
		struct weston_surface *surface = tracked->surface;
		struct weston_desktop_surface *window;
		struct weston_geometry geometry;
		struct weston_view *view;
		const char *title;
		pid_t pid = 0;
		float x = 0, y = 0;

		if (!weston_surface_is_desktop_surface(surface))
			continue;
		window = weston_surface_get_desktop_surface(surface);
		geometry = weston_desktop_surface_get_geometry(window);
		if (!wl_list_empty(&surface->views)) {
			view = wl_container_of(surface->views.next, view, surface_link);
			x = view->geometry.x;
			y = view->geometry.y;
		}
		if (surface->resource)
			wl_client_get_credentials(wl_resource_get_client(surface->resource), &pid, NULL, NULL);
		title = weston_desktop_surface_get_title(window);
		snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d %s\n", (int)pid,
			 weston_surface_is_mapped(surface) && on_screen(control, surface),
			 keyboard && keyboard->focus == surface,
			 weston_desktop_surface_get_maximized(window),
			 surface->buffer_viewport.buffer.scale,
			 (int)x + geometry.x, (int)y + geometry.y, geometry.width, geometry.height,
			 title ? title : "");
		send_text(connection, line);
	}
}

static void
close_windows(struct connection *connection, const char *title)
{
	struct tracked_surface *tracked;
	char line[64];
	int asked = 0;

	wl_list_for_each(tracked, &connection->control->surfaces, link) {
		struct weston_desktop_surface *window;
		const char *its_title;
		if (!weston_surface_is_desktop_surface(tracked->surface))
			continue;
		window = weston_surface_get_desktop_surface(tracked->surface);
		its_title = weston_desktop_surface_get_title(window);
		if (its_title && strcmp(its_title, title) == 0) {
			weston_desktop_surface_close(window);
			asked++;
		}
	}
	snprintf(line, sizeof line, "%d\n", asked);
	send_text(connection, line);
}

static void
press_keys(struct connection *connection, char *codes)
{
	struct control *control = connection->control;
	uint32_t keys[16];
	int count = 0;
	struct timespec now;
	char *token, *rest = codes;

	while (count < 16 && (token = strtok_r(rest, " ", &rest)) != NULL)
		keys[count++] = (uint32_t)strtoul(token, NULL, 10);
	if (!control->seat_ready || count == 0) {
		send_text(connection, "error\n");
		return;
	}
	for (int i = 0; i < count; i++) {
		clock_gettime(CLOCK_MONOTONIC, &now);
		notify_key(&control->seat, &now, keys[i], WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
	}
	for (int i = count - 1; i >= 0; i--) {
		clock_gettime(CLOCK_MONOTONIC, &now);
		notify_key(&control->seat, &now, keys[i], WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
	}
	send_text(connection, "ok\n");
}

static void
handle_command(struct connection *connection, char *command)
{
	struct control *control = connection->control;
	char line[256];

	if (strcmp(command, "display") == 0) {
		const char *display = getenv("DISPLAY");
		snprintf(line, sizeof line, "%s\n", display ? display : "");
		send_text(connection, line);
	} else if (strcmp(command, "output") == 0) {
		struct weston_output *output;
		if (wl_list_empty(&control->compositor->output_list)) {
			send_text(connection, "0 0 0 0\n");
			return;
		}
		output = wl_container_of(control->compositor->output_list.next, output, link);
		snprintf(line, sizeof line, "%d %d %d %d\n", output->x, output->y, output->width, output->height);
		send_text(connection, line);
	} else if (strcmp(command, "shell") == 0) {
		struct tracked_surface *tracked;
		int count = 0;
		wl_list_for_each(tracked, &control->surfaces, link)
			if (!weston_surface_is_desktop_surface(tracked->surface) && weston_surface_is_mapped(tracked->surface) &&
			    on_screen(control, tracked->surface))
				count++;
		snprintf(line, sizeof line, "%d\n", count);
		send_text(connection, line);
	} else if (strcmp(command, "windows") == 0) {
		send_windows(connection);
	} else if (strncmp(command, "close ", 6) == 0) {
		close_windows(connection, command + 6);
	} else if (strncmp(command, "keys ", 5) == 0) {
		press_keys(connection, command + 5);
	} else {
		send_text(connection, "error\n");
	}
}

static void
connection_destroy(struct connection *connection)
{
	wl_event_source_remove(connection->source);
	close(connection->fd);
	wl_list_remove(&connection->link);
	free(connection);
}

static int
connection_readable(int fd, uint32_t mask, void *data)
{
	struct connection *connection = data;
	ssize_t got;
	char *end;
	(void)mask;

	got = read(fd, connection->buffer + connection->used, sizeof connection->buffer - 1 - connection->used);
	if (got < 0 && (errno == EINTR || errno == EAGAIN))
		return 0;
	if (got <= 0) {
		connection_destroy(connection);
		return 0;
	}
	connection->used += (size_t)got;
	connection->buffer[connection->used] = '\0';
	while ((end = strchr(connection->buffer, '\n')) != NULL) {
		size_t length = (size_t)(end - connection->buffer) + 1;
		*end = '\0';
		handle_command(connection, connection->buffer);
		memmove(connection->buffer, connection->buffer + length, connection->used - length + 1);
		connection->used -= length;
	}
	if (connection->used == sizeof connection->buffer - 1) /* a line longer than any command */
		connection_destroy(connection);
	return 0;
}

static int
accept_connection(int fd, uint32_t mask, void *data)
{
	struct control *control = data;
	struct connection *connection;
	int client = accept4(fd, NULL, NULL, SOCK_CLOEXEC);
	(void)mask;

	if (client < 0)
		return 0;
	connection = zalloc(sizeof *connection);
	if (!connection) {
		close(client);
		return 0;
	}
	connection->control = control;
	connection->fd = client;
	connection->source = wl_event_loop_add_fd(wl_display_get_event_loop(control->compositor->wl_display), client,
						  WL_EVENT_READABLE, connection_readable, connection);
	if (!connection->source) {
		close(client);
		free(connection);
		return 0;
	}
	wl_list_insert(&control->connections, &connection->link);
	return 0;
}

static void
compositor_destroyed(struct wl_listener *listener, void *data)
{
	struct control *control = wl_container_of(listener, control, compositor_destroyed);
	struct connection *connection, *next_connection;
	struct tracked_surface *tracked, *next_surface;
	(void)data;

	wl_list_for_each_safe(connection, next_connection, &control->connections, link)
		connection_destroy(connection);
	wl_list_for_each_safe(tracked, next_surface, &control->surfaces, link) {
		wl_list_remove(&tracked->link);
		wl_list_remove(&tracked->destroyed.link);
		free(tracked);
	}
	wl_list_remove(&control->surface_created.link);
	if (control->listen_source)
		wl_event_source_remove(control->listen_source);
	if (control->listen_fd >= 0) {
		close(control->listen_fd);
		unlink(control->socket_path);
	}
	weston_seat_release(&control->seat);
	free(control);
}

WL_EXPORT int
wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
	const char *path = getenv("WESTON_CONTROL_SOCKET");
	struct sockaddr_un address = { .sun_family = AF_UNIX };
	struct control *control;
	(void)argc;
	(void)argv;

	if (!path || strlen(path) >= sizeof address.sun_path) {
		weston_log("weston_control: WESTON_CONTROL_SOCKET must name the control socket\n");
		return -1;
	}
	control = zalloc(sizeof *control);
	if (!control)
		return -1;
	control->compositor = compositor;
	control->listen_fd = -1;
	wl_list_init(&control->connections);
	wl_list_init(&control->surfaces);
	snprintf(control->socket_path, sizeof control->socket_path, "%s", path);
	strcpy(address.sun_path, path);

	control->surface_created.notify = surface_created;
	wl_signal_add(&compositor->create_surface_signal, &control->surface_created);
	control->compositor_destroyed.notify = compositor_destroyed;
	if (!weston_compositor_add_destroy_listener_once(compositor, &control->compositor_destroyed,
							  compositor_destroyed)) {
		wl_list_remove(&control->surface_created.link);
		free(control);
		return -1;
	}

	weston_seat_init(&control->seat, compositor, "default");
	control->seat_ready = weston_seat_init_keyboard(&control->seat, NULL) == 0;
	if (!control->seat_ready)
		weston_log("weston_control: the seat got no keyboard\n");

	control->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	unlink(path);
	if (control->listen_fd < 0 || bind(control->listen_fd, (struct sockaddr *)&address, sizeof address) < 0 ||
	    listen(control->listen_fd, 4) < 0) {
		weston_log("weston_control: cannot listen on %s: %s\n", path, strerror(errno));
		return -1;
	}
	control->listen_source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
						      control->listen_fd, WL_EVENT_READABLE, accept_connection,
						      control);
	return control->listen_source ? 0 : -1;
}
