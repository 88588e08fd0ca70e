"""The table of single pictures: every entry is a path under resources/, the SVG template that
draws it, its size in pixels and the template's values.

Sizes are design units of the 1536-wide screen at a scale of 1; pictures that the code scales by
the phone factor (1.35) are drawn for the tablet size. Stretchable pictures (buttons, panels,
fields) keep their corners inside the outer third, so nine-slice stretching never cuts a curve.
"""
BLUE, BLUE2, GREEN, RED = "#05AAEF", "#22ADEC", "#62C162", "#D15047"
GREY, LIGHT = "#B9C2CA", "#E3E8EC"
NONE = "none"


def button(fill, edge=None, stroke=NONE, sw=0, size=120, r=34, pressed=False, opacity=1):
    """A rounded button: a raised body over a darker edge; pressed, the body sits down on it."""
    lift = 0 if edge is None else (3 if pressed else 10)
    top = 6 if pressed and edge is not None else 0
    inset = sw / 2
    return ("button.svg", size, size, dict(
        w=size, h=size, r=r, edge=edge or NONE, fill=fill, opacity=opacity, stroke=stroke, sw=sw,
        edge_x=inset, edge_y=inset + top, edge_w=size - sw, edge_h=size - sw - top,
        body_x=inset, body_y=inset + top, body_w=size - sw, body_h=size - sw - top - lift))


def flat(fill, size=24, opacity=1, lines=0, line_colour=NONE):
    return ("rect.svg", size, size, dict(w=size, h=size, fill=fill, opacity=opacity, line=lines,
                                         line_y=size - lines, line_colour=line_colour))


def dot(fill, r, opacity=1, size=40):
    return ("dot.svg", size, size, dict(size=size, r=r, fill=fill, opacity=opacity))


def star(fill, stroke, w, h, sw=6, shine=0.5):
    return ("star.svg", w, h, dict(w=w, h=h, fill=fill, stroke=stroke, sw=sw, shine=shine))


def marker(fill, stroke, colour, glyph, size=64):
    return ("marker.svg", size, size, dict(size=size, fill=fill, stroke=stroke, c=colour,
                                           glyph=glyph))


def social(letters, size, baseline):
    return ("social.svg", 80, 80, dict(letters=letters, size=size, baseline=baseline))


CHECK = "M40 66 L56 82 L90 46"
MARKER_CAP = ('<path d="M32 18 L52 27 L32 36 L12 27 Z"/>'
              '<path d="M21 32 V41 Q32 47 43 41 V32 L32 37 Z"/>')
MARKER_CHECK = '<path d="M20 33 L28 41 L45 23" fill="none" stroke-width="7"/>'
MARKER_CROSS = '<path d="M22 22 L42 42 M42 22 L22 42" fill="none" stroke-width="7"/>'
MARKER_STAR = '<path d="M32 15 L37 27 L50 28 L40 36 L43 49 L32 42 L21 49 L24 36 L14 28 L27 27 Z"/>'
HAPPY_MOUTH = "M70 148 Q120 196 170 148"
SAD_MOUTH = "M76 176 Q120 134 164 176"

A = "assets/"
L = "login_res/"

PICTURES = {
    # Tab bar
    A + "tab1.png": ("tab_courses.svg", 150, 150, dict(c="#9AA5B1")),
    A + "tab1-a.png": ("tab_courses.svg", 150, 150, dict(c=BLUE)),
    A + "tab2.png": ("tab_profile.svg", 150, 150, dict(c="#9AA5B1")),
    A + "tab2-a.png": ("tab_profile.svg", 150, 150, dict(c=BLUE)),
    # Title bars and popups
    A + "whiteArrow2.png": ("chevron.svg", 64, 100, dict(w=64, h=100, c="#FFFFFF", sw=12,
                                                         d="M48 12 L14 50 L48 88")),
    A + "feedback.png": ("feedback.svg", 96, 96, dict(c="#FFFFFF")),
    A + "cross_thin.png": ("cross.svg", 96, 96, dict(c="#FFFFFF", sw=7)),
    A + "res/square.png": button("#FFFFFF", r=32),
    A + "res/square_shadow.png": button("#FFFFFF", edge="#C7D3DC", r=32),
    A + "res/whitePixel.png": flat("#FFFFFF", size=3),
    A + "res/alphaPixel.png": flat("#FFFFFF", size=3, opacity=0),
    A + "alphaPixel.png": flat("#FFFFFF", size=3, opacity=0),
    A + "res/avatar_mask.png": ("avatar_mask.svg", 256, 256, {}),
    A + "res/close2.png": ("close_circle.svg", 128, 128, {}),
    # Buttons
    A + "buttons/button.png": button(BLUE, edge="#0388C2"),
    A + "buttons/button_prd.png": button("#0398D6", edge="#0378AB", pressed=True),
    A + "buttons/buttonstroke.png": button("#FFFFFF", edge="#9ED8F3", stroke="#16B0F0", sw=5),
    A + "buttons/buttonstroke_fill.png": button("#DDF2FC", edge="#9ED8F3", stroke="#16B0F0", sw=5,
                                                pressed=True),
    A + "buttons/buttongreen.png": button(GREEN, edge="#479A47"),
    A + "buttons/button_trainings1.png": button(BLUE2, edge="#1A8BBF"),
    A + "buttons/button_trainings2.png": button(RED, edge="#A63A33", pressed=True),
    A + "buttons/button_orange.png": button("#F5A623", edge="#C9831A"),
    A + "buttons/button_grey.png": button(GREY, edge="#939DA6"),
    A + "buttons/white.png": button("#FFFFFF"),
    A + "buttons/grey.png": button("#E6EAED"),
    A + "buttons/sound.png": ("sound_button.svg", 130, 130,
                              dict(fill=BLUE, edge="#0388C2", stroke=BLUE, c="#FFFFFF")),
    A + "buttons/sound_mob.png": ("sound_button.svg", 176, 176,
                                  dict(fill=BLUE, edge="#0388C2", stroke=BLUE, c="#FFFFFF")),
    A + "buttons/video_play.png": ("video_play.svg", 180, 180, {}),
    A + "buttons/video_restart.png": ("video_restart.svg", 140, 140, {}),
    # Lesson video and word look-ups
    A + "sound_icon.png": ("speaker.svg", 100, 100, dict(c="#FFFFFF")),
    A + "snail_icon.png": ("snail.svg", 110, 100, dict(c="#FFFFFF")),
    # Training screen and cards
    A + "board.png": ("board.svg", 1236, 310, {}),
    A + "res/zoom_icon.png": ("zoom.svg", 96, 96, {}),
    A + "Zintra/zintra.png": button("#FFFFFF", edge="#C5D0D8", stroke="#D5DEE5", sw=3),
    # Covers over a tile or a slot are see-through, so the word under them stays readable.
    A + "Zintra/zintra-red.png": button(RED, stroke=RED, sw=4, opacity=0.3),
    A + "Zintra/zintra_d.png": button("#8ED3F3", stroke=BLUE2, sw=3, opacity=0.45),
    A + "Zintra/answer.png": button("#EEF2F5", stroke="#C9D4DC", sw=4),
    A + "Zintra/answer_solid.png": button(BLUE2, stroke=BLUE, sw=4, opacity=0.4),
    A + "Zintra/sound.png": ("sound_button.svg", 130, 130,
                             dict(fill="#FFFFFF", edge="#9ED8F3", stroke="#16B0F0", c=BLUE)),
    A + "textField.png": button("#FFFFFF", stroke="#C9D4DC", sw=4, r=24),
    A + "textFieldr.png": button(GREEN, stroke=GREEN, sw=6, r=24, opacity=0.12),
    A + "textFieldw.png": button(RED, stroke=RED, sw=6, r=24, opacity=0.12),
    # Lesson results and the mascot's popups
    A + "res/star.png": star("#FFC83D", "#F0A91E", 128, 122),
    A + "res/star_outln.png": star("#FFFFFF", "#C9D2D9", 128, 122, sw=7, shine=0),
    A + "res/smile1.png": ("smile.svg", 240, 240,
                           dict(fill=GREEN, edge="#479A47", mouth=HAPPY_MOUTH)),
    A + "res/smile2.png": ("smile.svg", 240, 240, dict(fill=RED, edge="#A63A33", mouth=SAD_MOUTH)),
    # Course list and introduction
    A + "intro/dot.png": dot(BLUE, 12),
    A + "intro/dota.png": dot("#D5DCE2", 9),
    A + "card/dot.png": dot("#FFFFFF", 12),
    A + "card/dota.png": dot("#FFFFFF", 9, opacity=0.45),
    A + "course_lessons.png": ("course_lessons.svg", 48, 48, {}),
    A + "course_videos.png": ("course_videos.svg", 48, 48, {}),
    A + "course_tests.png": ("course_tests.svg", 48, 48, {}),
    A + "course_hours.png": ("clock.svg", 48, 48, dict(size=48, c=BLUE)),
    A + "sliderNoProgress.png": button(LIGHT, size=30, r=10),
    A + "sliderProgress.png": button(GREEN, size=30, r=10),
    A + "res/blueback.png": ("blueback.svg", 384, 683, {}),
    # Theme list
    A + "pic_area.png": ("pic_area.svg", 1536, 640, {}),
    A + "pic_area2.png": ("pic_area2.svg", 1536, 300, {}),
    A + "res/grey.png": flat("#E9ECEF"),
    A + "category_unlock.png": ("badge_check.svg", 120, 120,
                                dict(size=120, fill=GREEN, stroke=NONE, sw=0, c="#FFFFFF",
                                     glyph=CHECK)),
    A + "bueOval.png": ("oval.svg", 96, 96, dict(fill=BLUE, edge="#0388C2", glyph=0)),
    # Lesson list
    A + "greyOval.png": ("oval.svg", 96, 96, dict(fill=GREY, edge="#939DA6", glyph=0)),
    A + "teacher_lesson_active.png": ("oval.svg", 96, 96, dict(fill="#F5A623", edge="#C9831A",
                                                               glyph=1)),
    A + "teacher_lesson_unactive.png": ("oval.svg", 96, 96, dict(fill=GREY, edge="#939DA6",
                                                                 glyph=1)),
    A + "res/white.png": flat("#FFFFFF"),
    A + "res/lightgreen.png": flat("#E4F4E4"),
    A + "rIghtArrow.png": ("chevron.svg", 32, 50, dict(w=32, h=50, c=GREY, sw=11,
                                                       d="M16 12 L48 50 L16 88")),
    A + "lockedlesson.png": ("lock.svg", 44, 54, {}),
    A + "starGold.png": star("#FFC83D", "#F0A91E", 60, 57),
    A + "starGrey.png": star("#DDE3E8", "#C9D2D9", 60, 57, shine=0),
    # Lesson details popup
    A + "timer.png": ("clock.svg", 48, 48, dict(size=48, c="#8A96A3")),
    # Shared widgets
    A + "res/exam_progress.png": marker("#FFFFFF", "#C9D2D9", "#9AA5B1", MARKER_CAP),
    A + "res/exam_progress_a.png": marker(GREEN, GREEN, "#FFFFFF", MARKER_CHECK),
    A + "res/exam_progress_w.png": marker(RED, RED, "#FFFFFF", MARKER_CROSS),
    A + "res/star_progress.png": marker("#FFFFFF", "#C9D2D9", "#C9D2D9", MARKER_STAR, size=56),
    A + "res/star_progress_a.png": marker("#FFC83D", "#F0A91E", "#FFFFFF", MARKER_STAR, size=56),
    A + "res/star_progress_w.png": marker(RED, RED, "#FFFFFF", MARKER_STAR, size=56),
    A + "res/scrollSquare.png": button("#FFFFFF", size=42, r=12),
    A + "res/progress.png": ("progress_ring.svg", 128, 128, {}),
    A + "reconnect.png": ("reconnect.svg", 220, 184, {}),
    # Sign-in, registration and profile
    L + "vk.png": social("VK", 30, 51),
    L + "facebook.png": social("f", 50, 58),
    L + "googleplus.png": social("G+", 30, 51),
    L + "res/apple_logo.png": ("apple.svg", 80, 80, {}),
    L + "res/whiteRect.png": button("#FFFFFF", r=34),
    L + "CheckBox_Normal.png": ("checkbox.svg", 64, 64, dict(fill="#FFFFFF", stroke="#B9C2CA",
                                                             check=0)),
    L + "CheckBox_Pressed.png": ("checkbox.svg", 64, 64, dict(fill=BLUE, stroke=BLUE, check=1)),
    L + "feedback_gr.png": ("feedback.svg", 96, 96, dict(c="#8A96A3")),
    L + "res/sk.png": ("logo.svg", 460, 150, {}),
    L + "res/gr_stroked.png": flat("#FFFFFF", lines=3, line_colour="#EFEFEF"),
}
