/* The floor of a hand-over sender: a plain xcb program that finds the window titled
 * "You've got mail!", or the title given as its argument (its frame's child under a window
 * manager), and posts it one client message, nothing else. bench_handover times it beside the
 * program's own sender. */
#include <xcb/xcb.h>

#include <stdlib.h>
#include <string.h>

static const char *kTitle = "You've got mail!";

static int titled(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_property_reply_t *p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), NULL);
    int match = p && xcb_get_property_value_length(p) == (int)strlen(kTitle)
                && memcmp(xcb_get_property_value(p), kTitle, strlen(kTitle)) == 0;
    free(p);
    return match;
}

static xcb_window_t find(xcb_connection_t *c, xcb_window_t w, int depth)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), NULL);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (!tree)
        return found;
    xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !found; --i) {
        if (titled(c, children[i]))
            found = children[i];
        else if (depth < 2)
            found = find(c, children[i], depth + 1);
    }
    free(tree);
    return found;
}

int main(int argc, char **argv)
{
    if (argc > 1)
        kTitle = argv[1];
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t target = find(c, root, 0);
    if (!target)
        return 1;
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 17, "_MAILWICK_MESSAGE"), NULL);
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = atom ? atom->atom : XCB_ATOM_NONE;
    free(atom);
    xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
    xcb_flush(c);
    xcb_disconnect(c);
    return 0;
}
