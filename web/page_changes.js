// What follows a change, without the part that makes it knowing who
// follows: a new image (its description, its sound) and new settings (the
// address). Each part adds itself when it is set up.
const followers = { image: [], settings: [] };

export const followImage = (follower) => followers.image.push(follower);
export const followSettings = (follower) => followers.settings.push(follower);
export const imageChanged = () => followers.image.forEach((follower) => follower());
export const settingsChanged = () => followers.settings.forEach((follower) => follower());
