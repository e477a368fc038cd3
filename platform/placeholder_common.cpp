// Keeps the common platform library non-empty until its first real unit lands.
