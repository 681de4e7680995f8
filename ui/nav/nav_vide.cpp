/*
 * An empty navigation bar that only sets its object name.
 */
#include "ui/nav/nav_vide.h"

Tnav_videframe::Tnav_videframe(QFrame* place) : TNavBar(place) { setObjectName("Tnav_videframe"); }
