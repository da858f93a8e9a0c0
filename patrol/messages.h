// The patrol's messages: their console colours, and the routines every
// message goes out by. Every message but the menu goes to standard error.
//
// A coloured message wraps its text in the on and off texts of its class
// (errors: err_colour_*, progress and notices: msg_colour_*): the colour
// begins at the start of the text, or just behind its leading newline, and
// ends just before its closing newline or newlines.
#pragma once

namespace patrol {

extern char msg_colour_on[12];
extern char msg_colour_off[12];
extern char err_colour_on[12];
extern char err_colour_off[12];

// Builds the two pairs from the configured colour (1-8) and attribute (1-2)
// numbers; a pair with any other value keeps what it holds, and so do both
// while the environment sets NO_COLOR to a text that is not empty.
void set_message_colours(short msg_colour, short msg_attribute, short err_colour,
                         short err_attribute);

// What a run that finds no memory says, uncoloured, before it ends with 1.
extern const char out_of_memory_message[];

// Empties the four colour texts, as at program start.
void clear_message_colours();

// A text as it stands, uncoloured (banner, usage, command-line and
// configuration-file messages, and the few whose colours stand elsewhere).
void print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error: err_colour_on, the text, err_colour_off and a newline.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Progress of a patrol: a newline, msg_colour_on, the text, msg_colour_off
// and two newlines. Neither progress nor notices are written under /q.
void print_progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A notice: msg_colour_on, the text, msg_colour_off and a newline.
void print_notice(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace patrol
